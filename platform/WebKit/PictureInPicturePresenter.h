// PictureInPicturePresenter: the host's port for page video that asked to
// be shown in picture-in-picture (webkitSetPresentationMode).
//
// WKWebView hands a request here only when it honours it: the call came from
// the app's own evaluated script, the page was handling that user action,
// and the configuration allows picture-in-picture. The desktop host shows
// the floating window; the headless host and tests record the requests.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace WebKit {

class WKWebView;

struct PictureInPictureRequest {
    std::weak_ptr<WKWebView> webView;
    std::string pageURL;       // the web view's address at the time
    std::string videoSource;   // the video's currentSrc, possibly empty
    bool inTopDocument { false };
    bool isFirstVideoOfDocument { false };
};

class PictureInPicturePresenter {
public:
    virtual ~PictureInPicturePresenter() = default;
    virtual void presentPictureInPicture(const PictureInPictureRequest&) = 0;

    // The presenter web views hand requests to (a RecordingPictureInPicturePresenter until a host sets one).
    static PictureInPicturePresenter& shared();
    static void setShared(std::shared_ptr<PictureInPicturePresenter>);
};

class RecordingPictureInPicturePresenter final : public PictureInPicturePresenter {
public:
    static std::shared_ptr<RecordingPictureInPicturePresenter> create()
    {
        return std::make_shared<RecordingPictureInPicturePresenter>();
    }
    void presentPictureInPicture(const PictureInPictureRequest& request) override { m_requests.push_back(request); }
    const std::vector<PictureInPictureRequest>& requests() const { return m_requests; }

private:
    std::vector<PictureInPictureRequest> m_requests;
};

} // namespace WebKit
