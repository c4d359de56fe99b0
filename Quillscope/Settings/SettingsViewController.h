// SettingsViewController: the settings screen, root of the third tab, from
// the nib "SettingsViewController": three rows, each a labelled control.
//
//  - "Send feedback": a mail to the app's contact address with the subject
//    "Quillscope" when mail can be sent, else the alert "Can't send mail";
//  - "Share App": the share sheet with the app's store page, anchored to
//    the screen's view where it shows as a popover;
//  - "Rate Us": opens the store's write-review page outside the app, when
//    something can open it.
//
// The contact address, the store host and the app's store identifier are
// settings of the app package (constants below). Main thread only.
#pragma once

#include "MessageUI/MFMailComposeViewController.h"
#include "UIKit/AnyObject.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIViewController.h"

#include <memory>
#include <optional>
#include <string>

namespace Quillscope {

class SettingsViewController : public UIKit::UIViewController, public MessageUI::MFMailComposeViewControllerDelegate {
public:
    static constexpr const char* contactAddress = "feedback@quillscope.org";
    static constexpr const char* feedbackSubject = "Quillscope";
    static constexpr const char* storeHost = "apps.apple.com";
    static constexpr const char* storeIdentifier = "6447216815";

    static std::shared_ptr<SettingsViewController> create(const std::string& nibName = "SettingsViewController");
    // Out of line, so that code that names the class also links its registration.
    ~SettingsViewController() override;

    std::weak_ptr<UIKit::UILabel> lSendFeedback;
    std::weak_ptr<UIKit::UILabel> lShareApp;
    std::weak_ptr<UIKit::UILabel> lRateUs;

    static std::string storePageAddress();
    static std::string writeReviewAddress();

    void viewDidLoad() override;
    void feedbackPressed(const UIKit::AnyObject& sender);
    void sharePressed(const UIKit::AnyObject& sender);
    void ratePressed(const UIKit::AnyObject& sender);

    // MFMailComposeViewControllerDelegate
    void didFinishWith(MessageUI::MFMailComposeViewController&, MessageUI::MFMailComposeResult, std::optional<Foundation::Error>) override;

protected:
    SettingsViewController() = default;
};

} // namespace Quillscope
