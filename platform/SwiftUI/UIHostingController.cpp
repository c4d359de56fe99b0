/*
 * Runs the hosting view's render cycle. create builds the root content once. render turns the root
 * View into a HostedView: made the first time, updated afterwards, and swapped in when a different
 * view comes back. It then subscribes to every observable object that render put into the
 * environment. A change announced by a watched object calls scheduleRender, which folds any number
 * of announcements into one render on the next main-queue turn and keeps the animation that came
 * with them. layoutSubviews places each hosted subview centred in the safe area.
 */
#include "SwiftUI/UIHostingController.h"

#include "Combine/ObservableObject.h"
#include "Foundation/DispatchQueue.h"
#include "SwiftUI/ViewNodes.h"
#include "UIKit/MainThread.h"
#include "UIKit/UIScreen.h"

#include <algorithm>

namespace SwiftUI {

std::shared_ptr<HostingView> HostingView::create(const View& rootView)
{
    // The constructor is private, so make_shared can't reach it. render runs here, after
    // construction, because it calls shared_from_this (in watch and for the transition), and that
    // needs a shared_ptr owner.
    auto view = std::shared_ptr<HostingView>(new HostingView(rootView));
    view->render();
    return view;
}

HostingView::HostingView(View rootView)
    : UIView(UIKit::UIScreen::main().bounds())
    , m_rootView(std::move(rootView))
{
    // The system background in the light appearance.
    setBackgroundColor(UIKit::UIColor::white());
}

void HostingView::render()
{
    UIKit::requireMainThread("SwiftUI.HostingView.render");
    // Cleared first so that a direct call also cancels a queued render. The queued block checks
    // this flag and does nothing once it is false.
    m_renderScheduled = false;
    // Takes the pending animation and leaves it empty, so it applies to this render only.
    Transaction transaction(std::exchange(m_pendingAnimation, std::nullopt));
    // Must be alive during make/update: environmentObject modifiers report their objects to the
    // innermost live collector, and objects() below reads what was reported.
    Detail::EnvironmentObjectCollector collector;
    // The first render makes the tree; later renders update it in place. An update may hand back a
    // different view, for example when an id changed.
    auto updated = m_content ? m_rootView.updateUIView(m_content, {}) : std::static_pointer_cast<HostedView>(m_rootView.makeUIView());
    if (updated != m_content) {
        if (m_content)
            m_content->removeFromSuperview();
        m_content = updated;
        addSubview(m_content);
    }
    ++m_renderCount;
    // Subscribes to the objects noted in this render; objects already watched are not subscribed a
    // second time.
    watch(collector.objects());
    setNeedsLayout();
    // Views replaced under an animation: the old picture fades into the new.
    if (auto animation = currentAnimation(); animation && transaction.animatedRemovals() > 0) {
        UIKit::UIView::transition(std::static_pointer_cast<UIKit::UIView>(shared_from_this()), animation->duration,
            UIKit::UIViewAnimationOptions::transitionCrossDissolve, nullptr, nullptr);
    }
}

void HostingView::watch(const std::vector<std::shared_ptr<Combine::ObservableObject>>& objects)
{
    // Drops entries whose object no longer exists, so the list does not keep growing with dead
    // objects.
    std::erase_if(m_watched, [](auto& entry) { return entry.first.expired(); });
    for (auto& object : objects) {
        // Compared by pointer identity, so each object gets at most one subscription.
        bool known = std::any_of(m_watched.begin(), m_watched.end(), [&](auto& entry) { return entry.first.lock() == object; });
        if (known)
            continue;
        // The sink holds only a weak pointer, so the subscription never keeps the hosting view
        // alive.
        std::weak_ptr<HostingView> weakSelf = std::static_pointer_cast<HostingView>(shared_from_this());
        // Each announcement asks for a render, carrying whatever animation is current at the
        // moment of the change.
        auto cancellable = object->objectWillChange().sink([weakSelf](Foundation::Nothing) {
            if (auto self = weakSelf.lock())
                self->scheduleRender(currentAnimation());
        });
        m_watched.emplace_back(object, std::move(cancellable));
    }
}

void HostingView::scheduleRender(std::optional<Animation> animation)
{
    // The change is announced before the value is stored: render on the next turn.
    if (animation)
        m_pendingAnimation = animation;
    // Returns if a render is already queued, so three changes in one turn queue one block. An
    // animation given by a later change has still replaced the pending one above; an unanimated
    // change leaves it as it was.
    if (std::exchange(m_renderScheduled, true))
        return;
    std::weak_ptr<HostingView> weakSelf = std::static_pointer_cast<HostingView>(shared_from_this());
    Foundation::DispatchQueue::main().async([weakSelf] {
        // Skips the work if render already ran directly in the meantime and cleared the flag.
        if (auto self = weakSelf.lock(); self && self->m_renderScheduled)
            self->render();
    });
}

void HostingView::layoutSubviews()
{
    auto safe = UIKit::UIEdgeInsetsInsetRect(bounds(), safeAreaInsets());
    for (auto& subview : subviews()) {
        auto* content = dynamic_cast<HostedView*>(subview.get());
        if (!content)
            continue;
        // Each hosted subview is offered the safe area's size and centred in it at the size it
        // answers. place may still stretch edges that the subview ignores.
        HostedView::place(*this, *content, alignedRect(safe, content->sizeThatFits(safe.size), Alignment::center));
    }
}

void UIHostingControllerBase::loadView()
{
    // makeBody is virtual, so the content is built here rather than in a constructor.
    setView(HostingView::create(makeBody()));
}

} // namespace SwiftUI
