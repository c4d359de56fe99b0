#include "WebKit/PictureInPicturePresenter.h"

namespace WebKit {

namespace {

std::shared_ptr<PictureInPicturePresenter>& sharedStorage()
{
    static std::shared_ptr<PictureInPicturePresenter> presenter;
    return presenter;
}

} // namespace

PictureInPicturePresenter& PictureInPicturePresenter::shared()
{
    auto& presenter = sharedStorage();
    if (!presenter)
        presenter = RecordingPictureInPicturePresenter::create();
    return *presenter;
}

void PictureInPicturePresenter::setShared(std::shared_ptr<PictureInPicturePresenter> presenter)
{
    sharedStorage() = std::move(presenter);
}

} // namespace WebKit
