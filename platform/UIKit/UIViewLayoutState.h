// The Auto Layout state of one view: made on first use, so views that never
// meet a constraint or an autoresizing mask carry one null pointer.
// Internal to UIKit (UIView and the layout engine).
#pragma once

#include "UIKit/LayoutEngine.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UILayoutGuide.h"
#include "UIKit/UIViewAutoresizing.h"

#include <array>
#include <memory>
#include <vector>

namespace UIKit {

struct UIViewLayoutState {
    // The view's identity as a layout item (see LayoutItem).
    LayoutIdentity identity { newLayoutIdentity() };
    bool translatesAutoresizingMaskIntoConstraints { true };
    UIViewAutoresizing autoresizingMask { UIViewAutoresizing::none };
    std::vector<std::shared_ptr<NSLayoutConstraint>> constraints;
    std::shared_ptr<UILayoutGuide> safeAreaLayoutGuide;
    // Horizontal, vertical.
    std::array<UILayoutPriority, 2> contentHugging { UILayoutPriorityDefaultLow, UILayoutPriorityDefaultLow };
    std::array<UILayoutPriority, 2> compressionResistance { UILayoutPriorityDefaultHigh, UILayoutPriorityDefaultHigh };
    // Set while the engine of this view's hierarchy solves for the view: its
    // frame is then an input (translating views) or an output (the others).
    bool isEngineItem { false };
    // Only on the root of a hierarchy (a view without superview) that has
    // had constraints in it.
    std::unique_ptr<LayoutEngine> engine;
};

} // namespace UIKit
