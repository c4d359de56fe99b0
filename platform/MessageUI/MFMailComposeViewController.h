// MFMailComposeViewController: the mail composer the app presents to let the
// user send a mail it filled in (recipients, subject, body).
//
// There is no composing screen here: once presented, the composer hands its
// mail to the mail port (MailComposerPort.h: the desktop's mail program, or
// a recording one headless) and tells its delegate the result that the port
// reports. canSendMail() is the port's answer. The delegate is held weakly
// and is expected to dismiss the composer. Main thread only.
#pragma once

#include "MessageUI/MailComposerPort.h"
#include "UIKit/UIViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace MessageUI {

class MFMailComposeViewController;

class MFMailComposeViewControllerDelegate {
public:
    virtual ~MFMailComposeViewControllerDelegate() = default;
    // mailComposeController:didFinishWithResult:error:
    virtual void didFinishWith(MFMailComposeViewController&, MFMailComposeResult, std::optional<Foundation::Error>) { }
};

class MFMailComposeViewController : public UIKit::UIViewController {
public:
    static std::shared_ptr<MFMailComposeViewController> create();
    static bool canSendMail();

    std::shared_ptr<MFMailComposeViewControllerDelegate> mailComposeDelegate() const { return m_delegate.lock(); }
    void setMailComposeDelegate(const std::shared_ptr<MFMailComposeViewControllerDelegate>& delegate) { m_delegate = delegate; }

    void setToRecipients(std::optional<std::vector<std::string>> recipients) { m_message.toRecipients = recipients.value_or(std::vector<std::string> {}); }
    void setSubject(std::string subject) { m_message.subject = std::move(subject); }
    void setMessageBody(std::string body, bool isHTML)
    {
        m_message.body = std::move(body);
        m_message.bodyIsHTML = isHTML;
    }
    const MailMessage& message() const { return m_message; }
    // The result the port reported, once it has.
    const std::optional<MFMailComposeResult>& result() const { return m_result; }

    void viewDidAppear(UIKit::Animated) override;
    void automationProperties(Foundation::Value::Dictionary& into) const override;

protected:
    MFMailComposeViewController() = default;

private:
    std::weak_ptr<MFMailComposeViewControllerDelegate> m_delegate;
    MailMessage m_message;
    bool m_handedOver { false };
    std::optional<MFMailComposeResult> m_result;
};

} // namespace MessageUI
