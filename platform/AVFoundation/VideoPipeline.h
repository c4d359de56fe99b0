// VideoPipeline: decodes one media file with GStreamer into frames for a
// player item, at the media's own pace.
//
// The pipeline is filesrc ! decodebin ! videoconvert ! appsink (32-bit BGRx,
// which is cairo's RGB24 layout), with any sound sent to a fakesink: the
// platform's players here are silent. The appsink syncs to GStreamer's clock,
// so frames come out in real time, also in the headless host.
//
// Threads: made, driven and destroyed on the main thread. GStreamer's
// streaming threads copy each frame into a CGImage and leave it in a
// one-frame slot; only the newest frame is kept. They never call the client:
// frames, the end of the stream, errors and the first preroll reach the
// client's Events on the main thread, through DispatchQueue::main, and never
// after the pipeline is destroyed. Destruction stops the pipeline, waits for
// its threads, and waits until GStreamer has let the pipeline go (a state
// change GStreamer continues on its own thread pool may hold it a moment), so
// no GStreamer thread touches it afterwards.
#pragma once

#include "CoreGraphics/CGImage.h"
#include "Foundation/Time.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace AVFoundation {

class VideoPipeline {
public:
    struct Events {
        std::function<void(CoreGraphics::CGImageRef frame, Foundation::Seconds presentationTime)> frame;
        std::function<void()> ready;          // prerolled: the first frame is decoded, seeks work
        std::function<void()> endOfStream;
        std::function<void(std::string message)> error;
    };

    // Builds the pipeline for `file`, paused. Errors (missing plug-ins, a
    // file that does not open or decode) arrive through Events::error.
    static std::unique_ptr<VideoPipeline> create(const std::filesystem::path& file, Events);
    ~VideoPipeline();
    VideoPipeline(const VideoPipeline&) = delete;
    VideoPipeline& operator=(const VideoPipeline&) = delete;

    void play();
    void pause();
    // Flushing seek; asked before the pipeline is ready, it runs once it is.
    void seek(Foundation::Seconds);
    // The position of the stream now; 0 when unknown.
    Foundation::Seconds position() const;
    // The duration when known, else a negative value.
    Foundation::Seconds duration() const;

    // Starts GStreamer's own set-up on a background thread. On a first launch
    // (no registry cache yet) GStreamer scans every installed plug-in, about
    // a second of work; the desktop host calls this once its window has
    // painted its first frame, so that the first create() (the first
    // onboarding video) finds it done or under way. create() waits for a
    // set-up that is still running. Any thread; only the first call does
    // anything.
    static void prepareInBackground();

    // GStreamer pipelines not yet finalized (tests check that views leave none behind).
    static int liveCount();

private:
    struct Shared;
    explicit VideoPipeline(std::shared_ptr<Shared>);
    void applyPendingSeek();

    std::shared_ptr<Shared> m_shared;
};

} // namespace AVFoundation
