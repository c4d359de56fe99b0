// Text: a string shown verbatim (not looked up in the localisation tables),
// in the environment's font (body when none) and foreground colour (black
// when none), wrapped onto as many lines as the offered width needs (never
// at a no-break space; "\n" breaks the line), each line aligned by the
// environment's multilineTextAlignment. Measured with pango and drawn with
// the renderer UIKit's labels use.
#pragma once

#include "SwiftUI/View.h"

#include <string>

namespace SwiftUI {

class Text : public View {
public:
    explicit Text(std::string verbatim);
};

} // namespace SwiftUI
