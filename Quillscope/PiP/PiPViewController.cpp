/*
 * The PiP screen built from a nib. viewDidLoad passes the chosen type to the engine and wires the
 * nib's button to toggle. The first viewDidAppear puts the engine's layer in a preview inside the
 * container, starts the engine and queues the PiP controller's setup.
 */
#include "PiP/PiPViewController.h"

#include "Foundation/Check.h"
#include "Foundation/DispatchQueue.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/ClassRegistry.h"
#include "UIKit/MainThread.h"

namespace Quillscope {

namespace {

const UIKit::ClassRegistration<PiPViewController, BasePipViewController> pipViewControllerRegistration("PiPViewController",
    [](UIKit::ClassBuilder<PiPViewController>& c) { c.outlet("pipB", &PiPViewController::pipB).outlet("container", &PiPViewController::container); });

} // namespace

std::shared_ptr<PiPViewController> PiPViewController::create(const std::string& nibName)
{
    UIKit::requireMainThread("PiPViewController.init");
    auto controller = std::shared_ptr<PiPViewController>(new PiPViewController);
    controller->setNibName(nibName);
    return controller;
}

void PiPViewController::viewDidLoad()
{
    BasePipViewController::viewDidLoad();
    // The pushing screen must set pipType before this point; only this line copies it to the
    // engine.
    pipContent()->pipType = pipType;
    auto button = pipB.lock();
    QS_CHECK(button, "PiPViewController: the outlet pipB is not connected");
    setStartButton(button);
    button->addTarget(sharedAs<PiPViewController>(), UIKit::Selector("toggle"), UIKit::UIControl::Event::touchUpInside);
}

void PiPViewController::viewDidAppear(UIKit::Animated animated)
{
    BasePipViewController::viewDidAppear(animated);
    auto area = container.lock();
    QS_CHECK(area, "PiPViewController: the outlet container is not connected");
    // A later appearance, such as a return from another screen, finds the preview already in place
    // and returns, so start() and the PiP setup run only once here.
    if (!area->subviews().empty())
        return; // the preview is set up once per screen

    // No constraints: the preview keeps the container's size of this moment.
    auto size = area->frame().size;
    auto preview = UIKit::UIView::create(UIKit::CGRect::make(0, 0, size.width, size.height));
    area->addSubview(preview);
    const auto& layer = pipContent()->bufferDisplayLayer;
    layer->setFrame(preview->bounds());
    layer->setVideoGravity(AVFoundation::AVLayerVideoGravity::resizeAspect);
    preview->layer()->addSublayer(layer);

    pipContent()->start();
    auto self = sharedAs<PiPViewController>();
    // Setup runs on a later main-queue turn, after this callback has returned and with the layer
    // already in the view tree.
    Foundation::DispatchQueue::main().async([self] { self->setupPictureInPicture(); });
}

} // namespace Quillscope
