/*
 * Keeps the single screen as a function-local static; overrideMetrics replaces its size, with
 * origin zero, its scale and its safe-area insets.
 */
#include "UIKit/UIScreen.h"

#include "UIKit/MainThread.h"

namespace UIKit {

UIScreen& UIScreen::main()
{
    static UIScreen screen;
    return screen;
}

void UIScreen::overrideMetrics(CGSize size, CGFloat scale, UIEdgeInsets safeAreaInsets)
{
    requireMainThread("UIScreen.overrideMetrics");
    m_bounds = { {}, size };
    m_scale = scale;
    m_safeAreaInsets = safeAreaInsets;
}

} // namespace UIKit
