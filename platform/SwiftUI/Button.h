// Button: its label, and an action that runs when the button is tapped.
//
// The UIKit side is a control (UIControl) that fills the button and holds the
// label's views, so taps reach it the way they reach any control (hosts,
// UserInput, the automation channel); its title is the label's text. The
// default style draws the label as it is.
#pragma once

#include "SwiftUI/View.h"

#include <functional>

namespace SwiftUI {

class Button : public View {
public:
    Button(std::function<void()> action, View label);
};

} // namespace SwiftUI
