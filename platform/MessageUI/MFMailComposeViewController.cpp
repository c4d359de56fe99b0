/*
 * Implements the mail composer. create() builds it on the main thread, and its first viewDidAppear
 * hands the filled-in message to the current MailComposerPort, with a completion that records the
 * reported result and forwards it to the delegate. The composer is captured weakly, so a composer
 * released before the port answers gets no result and its delegate is not called.
 * automationProperties exposes the recipients, the subject and, once known, the result.
 */
#include "MessageUI/MFMailComposeViewController.h"

#include "UIKit/MainThread.h"

namespace MessageUI {

namespace {

// Gives the name used in automation properties; the return after the switch covers a value outside
// the four enumerators.
const char* resultName(MFMailComposeResult result)
{
    switch (result) {
    case MFMailComposeResult::cancelled: return "cancelled";
    case MFMailComposeResult::saved: return "saved";
    case MFMailComposeResult::sent: return "sent";
    case MFMailComposeResult::failed: return "failed";
    }
    return "failed";
}

} // namespace

std::shared_ptr<MFMailComposeViewController> MFMailComposeViewController::create()
{
    UIKit::requireMainThread("MFMailComposeViewController.init");
    return std::shared_ptr<MFMailComposeViewController>(new MFMailComposeViewController);
}

bool MFMailComposeViewController::canSendMail()
{
    return MailComposerPort::current().canSendMail();
}

void MFMailComposeViewController::viewDidAppear(UIKit::Animated animated)
{
    UIKit::UIViewController::viewDidAppear(animated);
    // m_handedOver limits handing over to once, so a later appearance of the same composer does
    // not compose the mail again.
    if (m_handedOver)
        return;
    m_handedOver = true;
    // The port may hold the completion for a long time (a recording port until finish() is
    // called), so it must not keep the composer alive.
    std::weak_ptr<MFMailComposeViewController> weakSelf = sharedAs<MFMailComposeViewController>();
    MailComposerPort::current().compose(m_message, [weakSelf](MFMailComposeResult result, std::optional<Foundation::Error> error) {
        auto self = weakSelf.lock();
        if (!self)
            return;
        self->m_result = result;
        // The delegate is held weakly; when it is gone, the result is still stored but nobody is
        // told.
        if (auto delegate = self->mailComposeDelegate())
            delegate->didFinishWith(*self, result, std::move(error));
    });
}

void MFMailComposeViewController::automationProperties(Foundation::Value::Dictionary& into) const
{
    UIViewController::automationProperties(into);
    Foundation::Value::Array recipients;
    for (auto& recipient : m_message.toRecipients)
        recipients.emplace_back(recipient);
    into["toRecipients"] = recipients;
    into["subject"] = m_message.subject;
    if (m_result)
        into["result"] = resultName(*m_result);
}

} // namespace MessageUI
