// Animation and withAnimation: state changes made inside withAnimation are
// shown with that animation when the views re-render.
//
// The hosting view notes the animation of the change (currentAnimation())
// when observed state announces it, and re-renders on the next turn of the
// main run loop inside a Transaction with it. In an animated render, views
// that go (a new identity, a different kind of view) fade out over the
// duration and only then leave the tree (the opacity transition); new ones
// are in place at once. As with UIKit animations here, nothing is
// interpolated in between; a render that retired views so records a
// cross-dissolve transition on its hosting view (UIView::transition), which
// the hosts draw from the picture before the render to the one after: the
// old and the new views cross-fade on screen.
//
// Main thread only.
#pragma once

#include "Foundation/Time.h"

#include <cstddef>
#include <functional>
#include <optional>

namespace SwiftUI {

struct Animation {
    Foundation::Seconds duration { 0.35 };
    // Animation.default: what SwiftUI uses when none is named.
    static Animation defaultAnimation() { return { Foundation::Seconds(0.35) }; }
    static Animation easeInOut(Foundation::Seconds duration) { return { duration }; }
};

void withAnimation(const Animation&, const std::function<void()>& body);
inline void withAnimation(const std::function<void()>& body) { withAnimation(Animation::defaultAnimation(), body); }

// The animation of the state change or render in progress, if any.
std::optional<Animation> currentAnimation();

// Sets the animation for a render (the hosting view's re-render).
class Transaction {
public:
    explicit Transaction(std::optional<Animation>);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Views that left with the opacity transition during this transaction.
    std::size_t animatedRemovals() const;

private:
    std::optional<Animation> m_previous;
    std::size_t m_previousRemovals { 0 };
};

// Counts a view leaving with the opacity transition (updateHostedChildren).
void noteAnimatedRemoval();

} // namespace SwiftUI
