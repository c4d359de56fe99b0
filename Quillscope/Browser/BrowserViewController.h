// BrowserViewController: the browser screen. Shows one page in a web view,
// made from the nib "BrowserViewController".
//
// Its creator sets either a stored favourite (favModel) or the typed text
// (urlString) before the view loads. When the view loads, the screen
// resolves the text into an address (a web search when it is none), loads
// it, installs the video-detector script and its "videoDetector" handler
// (in the app's own script world, out of the page's reach),
// shows whether the page is a favourite and puts a close button into the
// navigation bar. From then on the web view navigates by itself; the screen
// follows its address to keep the bookmark button right and to name the site
// shown in the navigation bar (a favourite's own title while its site shows).
//
// The buttons: picture-in-picture (asks the page for its videos and moves
// the first one into the floating window), bookmark (add with a name, or
// remove), share, back, forward and reload.
//
// Typed text is only ever resolved into an address or search words, never
// run. Main thread only; the web view reports on it too.
#pragma once

#include "Browser/FavoriteObject.h"
#include "Foundation/KeyValueObservation.h"
#include "Foundation/Value.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIViewController.h"
#include "WebKit/WKScriptMessageHandler.h"
#include "WebKit/WKWebView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Quillscope {

class BrowserViewController : public UIKit::UIViewController, public WebKit::WKScriptMessageHandler {
public:
    // initWithNibName:bundle: with the nib "BrowserViewController" of the main bundle.
    static std::shared_ptr<BrowserViewController> create(const std::string& nibName = "BrowserViewController");

    // Nib outlets.
    std::weak_ptr<UIKit::UIView> containerWebView;
    std::weak_ptr<WebKit::WKWebView> webView;
    std::weak_ptr<UIKit::UIButton> bBookmark;
    std::weak_ptr<UIKit::UIButton> bPip;

    // Set by the creator before the view loads.
    std::shared_ptr<FavoriteObject> favModel;
    std::string urlString;

    std::shared_ptr<Foundation::NSKeyValueObservation> webViewURLObserver;
    std::int64_t detectedVideoCount { 0 };

    // The scripts the screen evaluates in the page.
    static constexpr const char* videoCountScript =
        "(window.__countVideosAcrossFrames ? window.__countVideosAcrossFrames() : Array.from(document.querySelectorAll('video')).length)";
    static constexpr const char* playScript = "document.querySelector(\"video\").play()";
    static constexpr const char* presentationScript = "document.querySelector(\"video\").webkitSetPresentationMode(\"picture-in-picture\")";
    static constexpr const char* videoDetectorHandlerName = "videoDetector";

    void updateBookmarkIcon(const std::optional<std::string>& address);
    std::string resolveURLString();
    void loadPage(const std::string& address);
    void addFavorite(const std::string& title);
    void showBookmarkNameAlert();
    void showVideoNotFoundAlert();

    // WKScriptMessageHandler
    void didReceiveScriptMessage(const std::shared_ptr<WebKit::WKUserContentController>&,
        const std::shared_ptr<WebKit::WKScriptMessage>& message) override;
    void handleScriptMessage(const WebKit::WKScriptMessage& message);
    void handleVideoCount(const std::optional<Foundation::Value>& result);

    void viewDidLoad() override;

    // Actions (registered by selector for the nib and the bar button).
    void backPressed();
    void previousPressed(const UIKit::AnyObject& sender);
    void nextPressed(const UIKit::AnyObject& sender);
    void pipPressed(const UIKit::AnyObject& sender);
    void bookmarkPressed(const UIKit::AnyObject& sender);
    void sharePressed(const UIKit::AnyObject& sender);
    void favoritePressed(const UIKit::AnyObject& sender);

    // The video detector injected into every frame (a resource of the app).
    static const std::string& videoDetectorScript();

protected:
    BrowserViewController();

private:
    std::shared_ptr<WebKit::WKWebView> requireWebView() const;

    // The navigation bar's title for the page shown at this address.
    std::optional<std::string> titleForPage(const Foundation::URL& page);

    // favModel's address and title as last read, for after the favourite is deleted.
    std::string m_favoriteAddress;
    std::string m_favoriteTitle;
};

} // namespace Quillscope
