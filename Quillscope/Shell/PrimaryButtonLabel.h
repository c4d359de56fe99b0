// PrimaryButtonLabel: the look of the app's wide primary button, a blue
// rounded bar as wide as its container and 54 points high, with the title in
// bold white capitals (shown as given, not localised). Not enabled, the bar
// is at half opacity and the title grey-blue. It has no action: it is the
// label of a SwiftUI Button.
#pragma once

#include "SwiftUI/View.h"

#include <string>

namespace Quillscope {

struct PrimaryButtonLabel {
    std::string title;
    bool isEnabled { true };

    SwiftUI::View body() const;
};

} // namespace Quillscope
