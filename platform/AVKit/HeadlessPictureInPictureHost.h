// The PiP host without a display: PiP is supported, becomes possible one
// run-loop turn after a controller is made, and each start or stop completes
// one turn after it is asked, with a window of the current frame's pixel size
// (320 x 180 before any frame). It shows nothing. Main thread only.
#pragma once

#include "AVKit/AVPictureInPictureController.h"

namespace AVKit {

class HeadlessPictureInPictureHost final : public AVPictureInPictureHost {
public:
    bool isPictureInPictureSupported() const override { return true; }
    void controllerCreated(const std::shared_ptr<AVPictureInPictureController>&) override;
    void start(const std::shared_ptr<AVPictureInPictureController>&) override;
    void stop(const std::shared_ptr<AVPictureInPictureController>&) override;
};

} // namespace AVKit
