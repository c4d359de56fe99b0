/*
 * Answers every host request by posting the matching controller callback to the main queue, so
 * each reply arrives a run-loop turn later and never inside the call that asked. Each posted block
 * holds the controller weakly, so a controller destroyed before its turn gets no callback.
 */
#include "AVKit/HeadlessPictureInPictureHost.h"

#include "Foundation/DispatchQueue.h"

namespace AVKit {

namespace {

// The size is read when the posted start runs, not when it is asked for, so a frame that arrives
// in between decides the window size.
CoreMedia::CMVideoDimensions windowSize(const AVPictureInPictureController& controller)
{
    const auto& layer = controller.contentSource()->sampleBufferDisplayLayer();
    if (auto frame = layer ? layer->currentSampleBuffer() : nullptr; frame && frame->formatDescription())
        return frame->formatDescription()->dimensions();
    return { 320, 180 };
}

} // namespace

void HeadlessPictureInPictureHost::controllerCreated(const std::shared_ptr<AVPictureInPictureController>& controller)
{
    std::weak_ptr<AVPictureInPictureController> weak = controller;
    Foundation::DispatchQueue::main().async([weak] {
        if (auto controller = weak.lock())
            controller->hostSetPossible(true);
    });
}

void HeadlessPictureInPictureHost::start(const std::shared_ptr<AVPictureInPictureController>& controller)
{
    std::weak_ptr<AVPictureInPictureController> weak = controller;
    Foundation::DispatchQueue::main().async([weak] {
        if (auto controller = weak.lock())
            controller->hostDidStart(windowSize(*controller));
    });
}

void HeadlessPictureInPictureHost::stop(const std::shared_ptr<AVPictureInPictureController>& controller)
{
    std::weak_ptr<AVPictureInPictureController> weak = controller;
    Foundation::DispatchQueue::main().async([weak] {
        if (auto controller = weak.lock())
            controller->hostDidStop();
    });
}

} // namespace AVKit
