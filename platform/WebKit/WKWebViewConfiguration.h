// WKWebViewConfiguration: how a web view plays media and which user content
// controller it uses.
//
// A web view keeps the configuration it was made with and applies the media
// settings before every load, so settings made on webView.configuration()
// after the view was made (by code or by the nib) are in force for the next
// page. Main thread only.
#pragma once

#include "WebKit/WKUserContentController.h"
#include "WebKit/WebEngine.h"

#include <memory>

namespace WebKit {

class WKWebViewConfiguration {
public:
    static std::shared_ptr<WKWebViewConfiguration> create()
    {
        return std::shared_ptr<WKWebViewConfiguration>(new WKWebViewConfiguration);
    }

    bool allowsInlineMediaPlayback() const { return m_media.allowsInlineMediaPlayback; }
    void setAllowsInlineMediaPlayback(bool allows) { m_media.allowsInlineMediaPlayback = allows; }
    bool allowsPictureInPictureMediaPlayback() const { return m_media.allowsPictureInPictureMediaPlayback; }
    void setAllowsPictureInPictureMediaPlayback(bool allows) { m_media.allowsPictureInPictureMediaPlayback = allows; }
    WKAudiovisualMediaTypes mediaTypesRequiringUserActionForPlayback() const { return m_media.mediaTypesRequiringUserActionForPlayback; }
    void setMediaTypesRequiringUserActionForPlayback(WKAudiovisualMediaTypes types) { m_media.mediaTypesRequiringUserActionForPlayback = types; }

    const std::shared_ptr<WKUserContentController>& userContentController() const { return m_userContentController; }
    void setUserContentController(std::shared_ptr<WKUserContentController> controller) { m_userContentController = std::move(controller); }

    const WebEngineMediaSettings& mediaSettings() const { return m_media; }

private:
    WKWebViewConfiguration() = default;
    WebEngineMediaSettings m_media;
    std::shared_ptr<WKUserContentController> m_userContentController { WKUserContentController::create() };
};

} // namespace WebKit
