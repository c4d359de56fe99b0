// PiPViewController: the PiP screen from the nib "PiPViewController": a
// preview area showing the frame engine's layer and the start/stop button.
//
// The preview is placed once, at the first appearance, at the container's
// size at that moment; the engine starts then, and the PiP controller is
// built one main-queue turn later. Main thread only.
#pragma once

#include "PiP/BasePipViewController.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIView.h"

#include <memory>

namespace Quillscope {

class PiPViewController : public BasePipViewController {
public:
    static std::shared_ptr<PiPViewController> create(const std::string& nibName = "PiPViewController");

    std::weak_ptr<UIKit::UIButton> pipB;
    std::weak_ptr<UIKit::UIView> container;

    void viewDidLoad() override;
    void viewDidAppear(UIKit::Animated) override;

protected:
    PiPViewController() = default;
};

} // namespace Quillscope
