// SplashView: the launch screen shown until remote configuration is ready:
// white over the whole window, with a black circular spinner at twice its
// size in the middle.
#pragma once

#include "SwiftUI/View.h"

namespace Quillscope {

struct SplashView {
    SwiftUI::View body() const;
};

} // namespace Quillscope
