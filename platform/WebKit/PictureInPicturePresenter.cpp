/*
 * Holds the process-wide presenter in a function-local static, and shared() creates a recording
 * presenter on first use when no host has set one.
 */
#include "WebKit/PictureInPicturePresenter.h"

namespace WebKit {

namespace {

std::shared_ptr<PictureInPicturePresenter>& sharedPresenter()
{
    static std::shared_ptr<PictureInPicturePresenter> presenter;
    return presenter;
}

} // namespace

PictureInPicturePresenter& PictureInPicturePresenter::shared()
{
    auto& presenter = sharedPresenter();
    if (!presenter)
        presenter = RecordingPictureInPicturePresenter::create();
    return *presenter;
}

void PictureInPicturePresenter::setShared(std::shared_ptr<PictureInPicturePresenter> presenter)
{
    // Setting nullptr makes the next shared() call create a fresh recording presenter.
    sharedPresenter() = std::move(presenter);
}

} // namespace WebKit
