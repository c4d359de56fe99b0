// VideoBackgroundView: one of the app's videos as a muted, endlessly looping,
// screen-filling background (a SwiftUI representable around a UIKit view with
// an AVPlayerLayer).
//
// makeUIView plays the resource `videoName` of type "mov" from the main
// bundle in a layer as large as the screen, aspect-filled; once the view is in
// a window the layer covers the whole window, wherever the view sits (a page
// column narrower than the window) and when the window is resized. At each
// end of the video the player seeks back to zero and plays on.
// updateUIView does nothing: a different video needs a new identity.
//
// The UIKit view owns its player (through its layer) and its loop
// observation, and ends both when it goes, so a page that is left leaves no
// player or decoding behind. A video that is missing or cannot be decoded
// leaves the view transparent (what lies behind shows) and says which file in
// the system log. Main thread only.
#pragma once

#include "SwiftUI/UIViewRepresentable.h"

#include <memory>
#include <string>

namespace Quillscope {

struct VideoBackgroundView {
    std::string videoName;

    std::shared_ptr<UIKit::UIView> makeUIView(SwiftUI::UIViewRepresentableContext&) const;
    void updateUIView(const std::shared_ptr<UIKit::UIView>&, SwiftUI::UIViewRepresentableContext&) const { }
};

} // namespace Quillscope
