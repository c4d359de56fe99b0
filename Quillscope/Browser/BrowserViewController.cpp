/*
 * Runs a browser screen loaded from a nib, with outlets and actions wired by name. viewDidLoad
 * turns the typed text or a favourite into an address with resolveURLString, loads it with
 * loadPage and installs the video-detector script with its message handler. loadPage also observes
 * the web view's URL, so each navigation refreshes the bookmark icon and title through
 * titleForPage. The PiP button asks the page for its video count, then plays and presents the
 * video or logs and alerts. The bookmark button adds or removes the shown page in DatabaseService.
 */
#include "Browser/BrowserViewController.h"

#include "Browser/BrowserAddresses.h"
#include "Browser/DatabaseService.h"
#include "Foundation/Bundle.h"
#include "Foundation/Check.h"
#include "Foundation/CharacterSet.h"
#include "Foundation/NSPredicate.h"
#include "Foundation/PercentEncoding.h"
#include "Foundation/RunLoop.h"
#include "Foundation/URL.h"
#include "Foundation/URLRequest.h"
#include "Foundation/UnicodeText.h"
#include "Services/Analytics.h"
#include "Services/Config.h"
#include "Services/ReviewPrompt.h"
#include "AppBackend/RemoteConfig.h"
#include "UIKit/ClassRegistry.h"
#include "UIKit/UIActivityViewController.h"
#include "UIKit/UIAlertController.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UIImage.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UIPopoverPresentationController.h"
#include "UIKit/UITextField.h"
#include "WebKit/WKScriptMessage.h"
#include "WebKit/WKUserContentController.h"
#include "WebKit/WKUserScript.h"


#include <algorithm>
#include <fstream>
#include <sstream>

namespace Quillscope {

namespace {

const UIKit::ClassRegistration<BrowserViewController, UIKit::UIViewController> browserViewControllerRegistration("BrowserViewController",
    [](UIKit::ClassBuilder<BrowserViewController>& c) {
        // These names must match the nib's connections. Actions ending in ':' take the sender,
        // while backPressed is called with no argument.
        c.outlet("containerWebView", &BrowserViewController::containerWebView)
            .outlet("webView", &BrowserViewController::webView)
            .outlet("bBookmark", &BrowserViewController::bBookmark)
            .outlet("bPip", &BrowserViewController::bPip)
            .action("backPressed", &BrowserViewController::backPressed)
            .action("previousPressed:", &BrowserViewController::previousPressed)
            .action("nextPressed:", &BrowserViewController::nextPressed)
            .action("pipPressed:", &BrowserViewController::pipPressed)
            .action("bookmarkPressed:", &BrowserViewController::bookmarkPressed)
            .action("sharePressed:", &BrowserViewController::sharePressed)
            .action("favoritePressed:", &BrowserViewController::favoritePressed);
    });

void checkMainThread()
{
    QS_CHECK(Foundation::RunLoop::isMainThread(), "BrowserViewController used off the main thread");
}

const Foundation::NSPredicate& addressPredicate()
{
    // The predicate is compiled once and reused. MATCHES needs the whole string to fit the
    // pattern, not just a part of it.
    static const auto predicate = Foundation::NSPredicate::make("SELF MATCHES %@", std::string(BrowserAddresses::addressPattern));
    return *predicate;
}

bool isAcceptableAddress(const std::string& text)
{
    return Foundation::URL::withString(text).has_value() && addressPredicate().evaluate(text);
}

std::shared_ptr<UIKit::UIImage> requiredImage(const std::string& name)
{
    auto image = UIKit::UIImage::named(name);
    QS_CHECK(image != nullptr, "BrowserViewController: the image \"" + name + "\" is missing from the resources");
    return image;
}

} // namespace

std::shared_ptr<BrowserViewController> BrowserViewController::create(const std::string& nibName)
{
    checkMainThread();
    std::shared_ptr<BrowserViewController> controller(new BrowserViewController);
    controller->setNibName(nibName);
    return controller;
}

// urlString starts at the start page, so a screen given no text opens it.
BrowserViewController::BrowserViewController()
    : urlString(BrowserAddresses::startPage)
{
}

const std::string& BrowserViewController::videoDetectorScript()
{
    // The lambda runs only on the first call, so the file is read once and the same text serves
    // every screen.
    static const std::string script = [] {
        auto path = Foundation::Bundle::main().path("VideoDetector", "js");
        QS_CHECK(path.has_value(), "BrowserViewController: VideoDetector.js is missing from the resources");
        std::ifstream file(*path, std::ios::binary);
        std::stringstream text;
        // The file is opened in binary mode so its bytes reach the page unchanged.
        text << file.rdbuf();
        return text.str();
    }();
    return script;
}

std::shared_ptr<WebKit::WKWebView> BrowserViewController::requireWebView() const
{
    // lock turns the weak outlet into a strong pointer for the caller. The check fails when the
    // outlet was never connected or the view is gone.
    auto view = webView.lock();
    QS_CHECK(view != nullptr, "BrowserViewController: the outlet webView is not connected");
    return view;
}

void BrowserViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    // resolveURLString may rewrite urlString on its search path, so it runs once here and the
    // result is reused.
    std::string address = resolveURLString();
    loadPage(address);

    // The detector, its handler and the scripts of the PiP button run in the
    // app's own script world: the page shares their document but can
    // neither read nor replace their globals and functions, nor post to the
    // handler, nor answer the count in their place.
    auto self = sharedAs<BrowserViewController>();
    auto controller = requireWebView()->configuration()->userContentController();
    controller->addScriptMessageHandler(self, WebKit::WKContentWorld::defaultClient(), videoDetectorHandlerName);
    // The script is injected at document end into every frame, not only the main frame, so videos
    // inside frames are found too.
    controller->addUserScript(WebKit::WKUserScript::create(videoDetectorScript(), WebKit::WKUserScriptInjectionTime::atDocumentEnd,
        WebKit::WKUserScriptForMainFrameOnly::No, WebKit::WKContentWorld::defaultClient()));

    // nullopt makes updateBookmarkIcon resolve the address again, because the page has no URL yet.
    updateBookmarkIcon(std::nullopt);
    navigationItem()->setRightBarButtonItem(UIKit::UIBarButtonItem::create(requiredImage("bttn_nav_close"),
        UIKit::UIBarButtonItem::Style::plain, self, UIKit::Selector("backPressed")));
}

void BrowserViewController::updateBookmarkIcon(const std::optional<std::string>& address)
{
    checkMainThread();
    bool isFavorite = DatabaseService::shared().contains(address ? *address : resolveURLString());
    auto button = bBookmark.lock();
    QS_CHECK(button != nullptr, "BrowserViewController: the outlet bBookmark is not connected");
    button->setImage(requiredImage(isFavorite ? "i_favorites_on" : "i_favorites_off"), UIKit::UIControl::State::normal);
}

std::string BrowserViewController::resolveURLString()
{
    // A favourite deleted while its page is open (its own bookmark button,
    // another screen) counts as absent: the page keeps the address it had.
    if (favModel) {
        // An invalidated favourite keeps the cached m_favoriteAddress, so a deleted favourite
        // still resolves to the same page.
        if (!favModel->isInvalidated())
            m_favoriteAddress = favModel->urlString.get();
        return m_favoriteAddress;
    }

    // The lower-case copy is used only for the alias lookup; the addresses returned below keep the
    // text's own case.
    std::string lower = Foundation::lowercased(urlString);
    if (std::find(BrowserAddresses::videoSiteAliases.begin(), BrowserAddresses::videoSiteAliases.end(), lower)
        != BrowserAddresses::videoSiteAliases.end())
        return std::string(BrowserAddresses::videoSiteAddress);

    if (urlString.starts_with("http://") || urlString.starts_with("https://")) {
        if (isAcceptableAddress(urlString))
            return urlString;
    } else {
        std::string candidate = "http://" + urlString;
        if (isAcceptableAddress(candidate))
            return candidate;
    }

    std::replace(urlString.begin(), urlString.end(), ' ', '+');
    return std::string(BrowserAddresses::webSearchPrefix) + urlString;
}

void BrowserViewController::loadPage(const std::string& address)
{
    checkMainThread();
    auto view = requireWebView();
    std::string toLoad;
    // When percent-encoding fails, the fallback page is loaded and the title is left as it was.
    if (auto encoded = Foundation::addingPercentEncoding(address, Foundation::CharacterSet::urlQueryAllowed())) {
        toLoad = *encoded;
        // A live favourite names the screen; otherwise the host of the encoded address does.
        if (favModel && !favModel->isInvalidated()) {
            m_favoriteTitle = favModel->title.get();
            setTitle(m_favoriteTitle);
        } else if (auto url = Foundation::URL::withString(toLoad)) {
            setTitle(url->host());
        }
    } else {
        toLoad = BrowserAddresses::fallbackPage;
    }

    auto url = Foundation::URL::withString(toLoad);
    // An address that still does not parse is neither loaded nor observed.
    if (!url)
        return;
    // The request times out after 60 seconds.
    Foundation::URLRequest request(*url, Foundation::URLRequestCachePolicy::UseProtocolCachePolicy, 60);
    auto background = UIKit::UIColor::named("backgroundColor");
    QS_CHECK(background.has_value(), "BrowserViewController: the colour \"backgroundColor\" is missing from the resources");
    // The background is set before loading so it shows while the page is still blank.
    view->setBackgroundColor(background);
    view->load(request);

    std::weak_ptr<BrowserViewController> weakSelf = sharedAs<BrowserViewController>();
    // The closure captures the screen weakly, so the observation stored on the screen does not
    // keep the screen alive.
    webViewURLObserver = view->observeURL(Foundation::NSKeyValueObservingOptionNew,
        [weakSelf](WebKit::WKWebView&, const Foundation::KeyValueObservedChange<std::optional<Foundation::URL>>& change) {
            auto self = weakSelf.lock();
            // newValue is an optional holding an optional URL; both levels must be present before
            // anything is updated.
            if (!self || !change.newValue || !*change.newValue)
                return;
            // The icon is keyed on the URL actually shown, not on the resolved address.
            self->updateBookmarkIcon((*change.newValue)->absoluteString());
            self->setTitle(self->titleForPage(**change.newValue));
        });
}

std::optional<std::string> BrowserViewController::titleForPage(const Foundation::URL& page)
{
    // The bar names the site whose page is shown, so that a page that takes
    // itself to another site (a look-alike sign-in page) is named by that
    // site. A favourite keeps its own name while its site is shown.
    const auto& host = page.host();
    if (favModel && host) {
        if (!favModel->isInvalidated())
            m_favoriteTitle = favModel->title.get();
        auto favoriteURL = Foundation::URL::withString(resolveURLString());
        if (favoriteURL && favoriteURL->host() && Foundation::lowercased(*favoriteURL->host()) == Foundation::lowercased(*host))
            return m_favoriteTitle;
    }
    // With no host the title becomes nullopt.
    return host;
}

void BrowserViewController::didReceiveScriptMessage(const std::shared_ptr<WebKit::WKUserContentController>&,
    const std::shared_ptr<WebKit::WKScriptMessage>& message)
{
    handleScriptMessage(*message);
}

void BrowserViewController::handleScriptMessage(const WebKit::WKScriptMessage& message)
{
    // Messages posted under any other handler name are ignored.
    if (message.name() != videoDetectorHandlerName)
        return;
    const Foundation::Value& body = message.body();
    // A dictionary body is used only when its "count" is an integer. For example, {count: 3} sets
    // 3. A non-integer count falls through to the bare-integer test below, which a dictionary
    // never passes, so {count: "3"} leaves the count unchanged, while a bare 2 sets 2.
    if (const auto* dictionary = body.asDictionary(); dictionary && !dictionary->empty()) {
        const Foundation::Value* count = body.find("count");
        if (count && count->isInteger()) {
            detectedVideoCount = *count->asInteger();
            return;
        }
    }
    if (body.isInteger())
        detectedVideoCount = *body.asInteger();
}

void BrowserViewController::pipPressed(const UIKit::AnyObject&)
{
    checkMainThread();
    // The completion keeps the screen alive until it has run.
    auto self = sharedAs<BrowserViewController>();
    // videoCountScript runs in the same client world as the detector, so it reads the detector's
    // own globals.
    requireWebView()->evaluateJavaScript(videoCountScript, WebKit::WKContentWorld::defaultClient(), [self](std::optional<Foundation::Value> result, std::optional<Foundation::Error>) {
        self->handleVideoCount(result);
    });
}

void BrowserViewController::handleVideoCount(const std::optional<Foundation::Value>& result)
{
    // The count must be an integer of at least 1; an error (nullopt), 0 or a non-integer goes to
    // the not-found branch.
    if (result && result->isInteger() && *result->asInteger() >= 1) {
        Analytics::shared().logEvent("browser_pip_video_found");
        auto view = requireWebView();
        // Play runs before presentation, in this order.
        view->evaluateJavaScript(playScript, WebKit::WKContentWorld::defaultClient());
        view->evaluateJavaScript(presentationScript, WebKit::WKContentWorld::defaultClient());
        requestReviewIfNeeded();
        return;
    }
    Analytics::shared().logEvent("browser_pip_video_not_found");
    auto mainTabIndex = Config::shared().remoteConfig()->configValue(Config::mainTabIndexKey).numberValue().asInteger();
    // The alert appears only when mainTabIndex reads as 0 or has no integer; any other value just
    // logs the event.
    if (mainTabIndex.value_or(0) == 0)
        showVideoNotFoundAlert();
}

void BrowserViewController::showVideoNotFoundAlert()
{
    auto alert = UIKit::UIAlertController::create(std::nullopt, Foundation::NSLocalizedString("Video not found"),
        UIKit::UIAlertController::Style::alert);
    // The cancel action has an empty handler; tapping it only dismisses the alert.
    alert->addAction(UIKit::UIAlertAction::create(Foundation::NSLocalizedString("Ok"), UIKit::UIAlertAction::Style::cancel,
        [](const std::shared_ptr<UIKit::UIAlertAction>&) { }));
    present(alert, UIKit::Animated::Yes);
}

void BrowserViewController::bookmarkPressed(const UIKit::AnyObject&)
{
    checkMainThread();
    Analytics::shared().logEvent("browser_bookmark_pressed");
    // The page actually shown is bookmarked, not the resolved address, which can differ after
    // redirects.
    auto url = requireWebView()->url();
    if (!url)
        return;
    const std::string& address = url->absoluteString();
    auto& store = DatabaseService::shared();
    if (store.contains(address)) {
        // When contains is true but no favourite object is found, nothing is deleted and the icon
        // stays as it is.
        if (auto favorite = store.favorite(address)) {
            (void)store.delete_(favorite);
            updateBookmarkIcon(address);
        }
        return;
    }
    // A page not yet stored asks for a name before it is saved.
    showBookmarkNameAlert();
}

void BrowserViewController::showBookmarkNameAlert()
{
    checkMainThread();
    auto alert = UIKit::UIAlertController::create(Foundation::NSLocalizedString("Bookmark Name"), std::nullopt,
        UIKit::UIAlertController::Style::alert);
    std::weak_ptr<BrowserViewController> weakSelf = sharedAs<BrowserViewController>();
    // The field is filled with the page's title and fully selected, so typing replaces it.
    alert->addTextField([weakSelf](const std::shared_ptr<UIKit::UITextField>& field) {
        auto self = weakSelf.lock();
        if (!self)
            return;
        field->setText(self->requireWebView()->title().value_or(""));
        field->selectAll();
        field->becomeFirstResponder();
    });
    // The alert is captured weakly so that its own action's closure does not keep it alive.
    std::weak_ptr<UIKit::UIAlertController> weakAlert = alert;
    auto self = sharedAs<BrowserViewController>();
    alert->addAction(UIKit::UIAlertAction::create(Foundation::NSLocalizedString("Save"), UIKit::UIAlertAction::Style::defaultStyle,
        [weakAlert, self](const std::shared_ptr<UIKit::UIAlertAction>&) {
            auto alert = weakAlert.lock();
            if (!alert || alert->textFields().empty())
                return;
            // A nullopt text saves nothing; an empty string is still saved as the title.
            if (auto text = alert->textFields().front()->text())
                self->addFavorite(*text);
        }));
    alert->addAction(UIKit::UIAlertAction::create(Foundation::NSLocalizedString("Cancel"), UIKit::UIAlertAction::Style::cancel,
        [](const std::shared_ptr<UIKit::UIAlertAction>&) { }));
    present(alert, UIKit::Animated::Yes);
}

void BrowserViewController::addFavorite(const std::string& title)
{
    checkMainThread();
    auto favorite = FavoriteObject::create();
    favorite->title = title;
    auto url = requireWebView()->url();
    // When the page has no URL by the time Save is tapped, the new favourite is dropped unsaved.
    if (!url)
        return;
    favorite->urlString = url->absoluteString();
    (void)DatabaseService::shared().add(favorite);
    // The icon is refreshed with the same address that was stored, so it turns on straight away.
    updateBookmarkIcon(url->absoluteString());
}

void BrowserViewController::sharePressed(const UIKit::AnyObject&)
{
    checkMainThread();
    Analytics::shared().logEvent("browser_share_pressed");
    auto url = requireWebView()->url();
    // With no page URL, the share sheet gets one empty Value item.
    std::vector<Foundation::Value> items { url ? Foundation::Value(url->absoluteString()) : Foundation::Value() };
    auto activity = UIKit::UIActivityViewController::create(std::move(items));
    // When a popover controller exists, the screen's whole view is used as its anchor.
    if (auto popover = activity->popoverPresentationController())
        popover->setSourceView(view());
    present(activity, UIKit::Animated::Yes);
}

void BrowserViewController::backPressed()
{
    checkMainThread();
    // Without a navigation controller, the button does nothing.
    if (auto navigation = navigationController())
        navigation->popViewController(UIKit::Animated::Yes);
}

void BrowserViewController::previousPressed(const UIKit::AnyObject&)
{
    // goBack and goForward act on the web view's own history, not on the navigation stack.
    requireWebView()->goBack();
}

void BrowserViewController::nextPressed(const UIKit::AnyObject&)
{
    requireWebView()->goForward();
}

void BrowserViewController::favoritePressed(const UIKit::AnyObject&)
{
    // This reloads the current page; it does not touch the favourites store.
    requireWebView()->reload();
}

} // namespace Quillscope
