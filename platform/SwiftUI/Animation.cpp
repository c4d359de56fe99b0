#include "SwiftUI/Animation.h"

namespace SwiftUI {

namespace {
thread_local std::optional<Animation> animationInProgress;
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
{
    animationInProgress = animation;
}

Transaction::~Transaction()
{
    animationInProgress = m_previous;
}

} // namespace SwiftUI
