// PictureInPicturePresenter: the host's port for page video that asked to
// be shown in picture-in-picture (webkitSetPresentationMode).
//
// WKWebView hands a request here only when it honours it: the call came from
// the app's own evaluated script, the page was handling that user action,
// the configuration allows picture-in-picture, and the video belongs to the
// top-level document. The desktop host shows the floating window; the
// headless host and tests record the requests. A presenter calls the
// request's completion once: true when the window is up, false when
// picture-in-picture could not start. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace WebKit {

class WKWebView;

struct PictureInPictureRequest {
    std::weak_ptr<WKWebView> webView;
    std::string pageURL;       // the web view's address at the time
    std::string videoSource;   // the video's currentSrc, possibly empty
    bool inTopDocument { false };
    bool isFirstVideoOfDocument { false };
    std::uint64_t videoID { 0 };  // the requesting video, for the engine that made the request
    std::function<void(bool started)> completion; // may be empty
};

class PictureInPicturePresenter {
public:
    virtual ~PictureInPicturePresenter() = default;
    virtual void presentPictureInPicture(const PictureInPictureRequest&) = 0;

    // The presenter web views hand requests to (a RecordingPictureInPicturePresenter until a host sets one).
    static PictureInPicturePresenter& shared();
    static void setShared(std::shared_ptr<PictureInPicturePresenter>);
};

// Records the requests and answers each at once with `answer` (started,
// unless set otherwise); with no answer set, the requests wait for the test
// (answer(index, started)).
class RecordingPictureInPicturePresenter final : public PictureInPicturePresenter {
public:
    static std::shared_ptr<RecordingPictureInPicturePresenter> create()
    {
        return std::make_shared<RecordingPictureInPicturePresenter>();
    }
    void presentPictureInPicture(const PictureInPictureRequest& request) override
    {
        m_requests.push_back(request);
        if (m_answer)
            answer(m_requests.size() - 1, *m_answer);
    }
    const std::vector<PictureInPictureRequest>& requests() const { return m_requests; }
    void setAnswer(std::optional<bool> started) { m_answer = started; }
    void answer(std::size_t index, bool started)
    {
        if (index < m_requests.size() && m_requests[index].completion)
            std::exchange(m_requests[index].completion, nullptr)(started);
    }

private:
    std::vector<PictureInPictureRequest> m_requests;
    std::optional<bool> m_answer { true };
};

} // namespace WebKit
