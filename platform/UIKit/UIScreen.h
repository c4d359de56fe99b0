// UIScreen: the display the app's windows are on.
//
// There is one screen, UIScreen::main(). Without a host it is a phone-sized
// screen of 390 x 844 points at scale 3 with the usual notch and home
// indicator insets; a host that knows its real display overrides it at
// start-up, before any window is made. Main thread only.
#pragma once

#include "UIKit/UIGeometry.h"

namespace UIKit {

class UIScreen {
public:
    static UIScreen& main();

    CGRect bounds() const { return m_bounds; }
    CGFloat scale() const { return m_scale; }
    // The insets of the screen that content should stay clear of (notch,
    // home indicator); a window that covers the screen takes them as its safe area.
    UIEdgeInsets safeAreaInsets() const { return m_safeAreaInsets; }

    // For hosts: replace the screen's metrics.
    void overrideMetrics(CGSize size, CGFloat scale, UIEdgeInsets safeAreaInsets);

    static constexpr CGSize defaultSize { 390, 844 };
    static constexpr CGFloat defaultScale = 3;
    static constexpr UIEdgeInsets defaultSafeAreaInsets { 47, 0, 34, 0 };

private:
    UIScreen() = default;

    CGRect m_bounds { {}, defaultSize };
    CGFloat m_scale { defaultScale };
    UIEdgeInsets m_safeAreaInsets { defaultSafeAreaInsets };
};

} // namespace UIKit
