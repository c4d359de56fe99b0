/*
 * Implements the settings screen controller. The class registration binds the nib's three labels
 * and three button actions by name, and viewDidLoad fills the labels with localized titles. Each
 * action logs an analytics event before it acts. Feedback presents a mail composer with this
 * controller as its delegate, and the delegate callback dismisses it whatever the result. Sharing
 * and rating both build their links from the store constants through the two static address
 * methods.
 */
#include "Settings/SettingsViewController.h"

#include "Foundation/Bundle.h"
#include "Foundation/Check.h"
#include "Foundation/URL.h"
#include "Services/Analytics.h"
#include "UIKit/ClassRegistry.h"
#include "UIKit/MainThread.h"
#include "UIKit/UIActivityViewController.h"
#include "UIKit/UIAlertController.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIPopoverPresentationController.h"

namespace Quillscope {

namespace {

// Registers the class under the nib's name with its three label outlets and three actions; each
// action text ends in a colon because the method takes a sender.
const UIKit::ClassRegistration<SettingsViewController, UIKit::UIViewController> settingsViewControllerRegistration("SettingsViewController",
    [](UIKit::ClassBuilder<SettingsViewController>& c) {
        c.outlet("lSendFeedback", &SettingsViewController::lSendFeedback)
            .outlet("lShareApp", &SettingsViewController::lShareApp)
            .outlet("lRateUs", &SettingsViewController::lRateUs)
            .action("feedbackPressed:", &SettingsViewController::feedbackPressed)
            .action("sharePressed:", &SettingsViewController::sharePressed)
            .action("ratePressed:", &SettingsViewController::ratePressed);
    });

// Outlets are weak, so each label is locked here; an unconnected outlet fails the check with its
// name.
std::shared_ptr<UIKit::UILabel> required(const std::weak_ptr<UIKit::UILabel>& outlet, const char* name)
{
    auto label = outlet.lock();
    QS_CHECK(label != nullptr, std::string("SettingsViewController: the outlet ") + name + " is not connected");
    return label;
}

} // namespace

std::shared_ptr<SettingsViewController> SettingsViewController::create(const std::string& nibName)
{
    UIKit::requireMainThread("SettingsViewController.init");
    // Built with new because the constructor is protected; the nib name is set before any view
    // loads.
    auto controller = std::shared_ptr<SettingsViewController>(new SettingsViewController);
    controller->setNibName(nibName);
    return controller;
}

SettingsViewController::~SettingsViewController() = default;

std::string SettingsViewController::storePageAddress()
{
    return std::string("https://") + storeHost + "/app/id" + storeIdentifier;
}

std::string SettingsViewController::writeReviewAddress()
{
    return storePageAddress() + "?action=write-review";
}

void SettingsViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    // Runs after the base class has loaded the view, once the outlets are connected.
    required(lSendFeedback, "lSendFeedback")->setText(Foundation::NSLocalizedString("Send feedback"));
    required(lShareApp, "lShareApp")->setText(Foundation::NSLocalizedString("Share App"));
    required(lRateUs, "lRateUs")->setText(Foundation::NSLocalizedString("Rate Us"));
}

void SettingsViewController::feedbackPressed(const UIKit::AnyObject&)
{
    Analytics::shared().logEvent("settings_feedback_pressed");
    // Checked on each press, so the alert shows whenever mail cannot be sent at that moment.
    if (MessageUI::MFMailComposeViewController::canSendMail()) {
        auto composer = MessageUI::MFMailComposeViewController::create();
        // The delegate is this controller, so didFinishWith below receives the composer when it
        // finishes.
        composer->setMailComposeDelegate(sharedAs<SettingsViewController>());
        composer->setToRecipients(std::vector<std::string> { contactAddress });
        composer->setSubject(feedbackSubject);
        present(composer, UIKit::Animated::Yes);
        return;
    }
    auto alert = UIKit::UIAlertController::create(std::string(), Foundation::NSLocalizedString("Can't send mail"),
        UIKit::UIAlertController::Style::alert);
    alert->addAction(UIKit::UIAlertAction::create(Foundation::NSLocalizedString("Ok"), UIKit::UIAlertAction::Style::defaultStyle));
    present(alert, UIKit::Animated::Yes);
}

void SettingsViewController::sharePressed(const UIKit::AnyObject&)
{
    Analytics::shared().logEvent("settings_share_pressed");
    auto url = Foundation::URL::withString(storePageAddress());
    QS_CHECK(url.has_value(), "SettingsViewController: the store page address does not parse");
    // The sheet shares the address as text.
    auto sheet = UIKit::UIActivityViewController::create({ Foundation::Value(url->absoluteString()) });
    // Anchored to this screen's view only when a popover controller is returned.
    if (auto popover = sheet->popoverPresentationController())
        popover->setSourceView(view());
    present(sheet, UIKit::Animated::Yes);
}

void SettingsViewController::ratePressed(const UIKit::AnyObject&)
{
    Analytics::shared().logEvent("settings_rate_pressed");
    auto url = Foundation::URL::withString(writeReviewAddress());
    // An address that does not parse ends the press quietly; the event is already logged.
    if (!url)
        return;
    auto& application = UIKit::UIApplication::shared();
    // Opened only when the application reports that it can open the address.
    if (application.canOpenURL(*url))
        application.open(*url);
}

void SettingsViewController::didFinishWith(MessageUI::MFMailComposeViewController& composer, MessageUI::MFMailComposeResult,
    std::optional<Foundation::Error>)
{
    // Dismissed whatever the result or error, so every outcome closes the composer the same way.
    composer.dismiss(UIKit::Animated::Yes);
}

} // namespace Quillscope
