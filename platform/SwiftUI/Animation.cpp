/*
 * Keeps, per thread, the animation in force and a count of animated removals. Each Transaction
 * saves both, installs its own animation with the count at zero, and restores both when destroyed,
 * so a nested transaction counts only its own removals.
 */
#include "SwiftUI/Animation.h"

#include <utility>

namespace SwiftUI {

namespace {
thread_local std::optional<Animation> animationInProgress;
thread_local std::size_t removalsInProgress = 0;
}

void withAnimation(const Animation& animation, const std::function<void()>& body)
{
    Transaction transaction(animation);
    if (body)
        body();
}

std::optional<Animation> currentAnimation()
{
    return animationInProgress;
}

Transaction::Transaction(std::optional<Animation> animation)
    : m_previous(animationInProgress)
    , m_previousRemovals(std::exchange(removalsInProgress, 0))
{
    animationInProgress = animation;
}

Transaction::~Transaction()
{
    animationInProgress = m_previous;
    removalsInProgress = m_previousRemovals;
}

std::size_t Transaction::animatedRemovals() const
{
    return removalsInProgress;
}

void noteAnimatedRemoval()
{
    ++removalsInProgress;
}

} // namespace SwiftUI
