// Animation options and the record of a running view transition.
//
// Our views have no render server: an animation block applies its changes at
// once and the completion runs when the animation's duration has passed on
// the main run loop's clock (virtual in tests). A transition is recorded on
// its view while it runs, so that a host can draw it (the desktop host's
// cross-dissolve) and tests can see it. Main thread only.
#pragma once

#include "Foundation/Time.h"

#include <cstdint>

namespace UIKit {

enum class UIViewAnimationOptions : std::uint32_t {
    none = 0,
    allowUserInteraction = 1u << 1,
    beginFromCurrentState = 1u << 2,
    curveEaseInOut = 0,
    curveEaseIn = 1u << 16,
    curveEaseOut = 2u << 16,
    curveLinear = 3u << 16,
    transitionNone = 0,
    transitionFlipFromLeft = 1u << 20,
    transitionFlipFromRight = 2u << 20,
    transitionCurlUp = 3u << 20,
    transitionCurlDown = 4u << 20,
    transitionCrossDissolve = 5u << 20,
    transitionFlipFromTop = 6u << 20,
    transitionFlipFromBottom = 7u << 20,
};

constexpr UIViewAnimationOptions operator|(UIViewAnimationOptions a, UIViewAnimationOptions b)
{
    return UIViewAnimationOptions(std::uint32_t(a) | std::uint32_t(b));
}

// The transition kind held in the options (transitionCrossDissolve, ...).
constexpr UIViewAnimationOptions transitionKind(UIViewAnimationOptions options)
{
    return UIViewAnimationOptions(std::uint32_t(options) & (7u << 20));
}

// "crossDissolve", "flipFromLeft", ... or "none".
const char* transitionKindName(UIViewAnimationOptions);

// A transition that is running on a view.
struct UIViewTransition {
    std::uint64_t serial { 0 };              // counts transitions per process, from 1
    UIViewAnimationOptions options { UIViewAnimationOptions::none };
    Foundation::Seconds duration { 0 };
    Foundation::TimePoint startedAt;         // on the main run loop's clock

    bool operator==(const UIViewTransition&) const = default;
};

} // namespace UIKit
