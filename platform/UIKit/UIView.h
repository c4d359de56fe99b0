// UIView: a rectangle on screen with a background, children and a layout pass.
//
// Main thread only: every entry point checks it. A view owns its subviews
// (std::shared_ptr); the pointer back to the superview and the one to the
// controller whose root view it is are weak. Views are made through create()
// (subclasses add their own factories) and never copied.
//
// Geometry is UIKit's without transforms: `center` and `bounds` are stored,
// `frame` is derived from them in the superview's coordinates. Layout is
// lazy: setNeedsLayout() marks the view and asks its window for a layout pass
// on the main run loop; layoutIfNeeded() runs the pass at once. A view has no
// pixels of its own: draw() is the hook a host calls with a CoreGraphics
// context when it renders (the headless host never does unless asked for a
// screenshot). automationProperties() is what the automation channel's dump
// shows of a view; subclasses add their key properties after the base's.
#pragma once

#include "Foundation/Time.h"
#include "Foundation/Value.h"
#include "UIKit/NSLayoutAnchor.h"
#include "UIKit/UILayoutGuide.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIGeometry.h"
#include "UIKit/UIResponder.h"
#include "UIKit/UIViewAnimation.h"
#include "UIKit/UIViewAutoresizing.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace CoreGraphics {
class CGContext;
}
namespace QuartzCore {
class CALayer;
}

namespace UIKit {

class UIViewController;
class UIWindow;
class UIGestureRecognizer;
class LayoutEngine;
struct UIViewLayoutState;

class UIView : public UIResponder {
public:
    static std::shared_ptr<UIView> create(CGRect frame = CGRect::zero());
    ~UIView() override;

    // Geometry.
    CGRect frame() const;
    void setFrame(CGRect);
    CGRect bounds() const { return m_bounds; }
    void setBounds(CGRect);
    CGPoint center() const { return m_center; }
    void setCenter(CGPoint);

    // Hierarchy. addSubview() takes the view from its old superview first and
    // stops the program when the view is this view or one of its ancestors.
    const std::vector<std::shared_ptr<UIView>>& subviews() const { return m_subviews; }
    std::shared_ptr<UIView> superview() const { return m_superview.lock(); }
    void addSubview(const std::shared_ptr<UIView>&);
    void insertSubview(const std::shared_ptr<UIView>&, std::size_t index);
    void insertSubviewAbove(const std::shared_ptr<UIView>&, const std::shared_ptr<UIView>& sibling);
    void insertSubviewBelow(const std::shared_ptr<UIView>&, const std::shared_ptr<UIView>& sibling);
    void bringSubviewToFront(const std::shared_ptr<UIView>&);
    void sendSubviewToBack(const std::shared_ptr<UIView>&);
    void removeFromSuperview();
    bool isDescendantOf(const UIView&) const;   // true for the view itself
    std::shared_ptr<UIView> viewWithTag(long tag);
    // The window this view is in, or nullptr.
    virtual std::shared_ptr<UIWindow> window() const;

    // Hierarchy hooks, called around every change (base versions do nothing).
    virtual void willMoveToSuperview(const std::shared_ptr<UIView>& newSuperview);
    virtual void didMoveToSuperview();
    virtual void willMoveToWindow(const std::shared_ptr<UIWindow>& newWindow);
    virtual void didMoveToWindow();
    virtual void didAddSubview(const std::shared_ptr<UIView>& subview);
    virtual void willRemoveSubview(const std::shared_ptr<UIView>& subview);

    // Appearance.
    const std::optional<UIColor>& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<UIColor>);
    bool isHidden() const { return m_hidden; }
    virtual void setHidden(bool);
    CGFloat alpha() const { return m_alpha; }
    void setAlpha(CGFloat);                       // clamped to 0...1
    bool clipsToBounds() const { return m_clipsToBounds; }
    void setClipsToBounds(bool);
    long tag() const { return m_tag; }
    void setTag(long tag) { m_tag = tag; }
    const std::optional<std::string>& accessibilityIdentifier() const { return m_accessibilityIdentifier; }
    void setAccessibilityIdentifier(std::optional<std::string>);
    bool isUserInteractionEnabled() const { return m_userInteractionEnabled; }
    void setUserInteractionEnabled(bool);

    // Gesture recognisers: the view owns them; each knows its view weakly.
    void addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>&);
    void removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>&);
    const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const { return m_gestureRecognizers; }

    // Resigns the first responder when it is this view or inside it; with
    // `force` it resigns even when it asks to stay. Answers whether none is left here.
    bool endEditing(bool force);

    // Layout.
    virtual void layoutSubviews();
    void setNeedsLayout();
    void layoutIfNeeded();
    bool needsLayout() const { return m_needsLayout; }
    // The size the view would like within `size`; the base answers its bounds' size.
    virtual CGSize sizeThatFits(CGSize size) const;
    void sizeToFit();
    // The natural size of the content; noIntrinsicMetric (-1) on an axis with none.
    static constexpr CGFloat noIntrinsicMetric = -1;
    virtual CGSize intrinsicContentSize() const;
    // The part of the view that the safe area does not cover: the window's
    // safe area, less what the bars of container controllers cover (their
    // container insets, below).
    virtual UIEdgeInsets safeAreaInsets() const;
    // What a container controller's bars cover of the view (a navigation
    // bar over the top of its top controller's view): the view and its
    // subviews count it out of their safe area.
    UIEdgeInsets containerSafeAreaInsets() const { return m_containerSafeAreaInsets; }
    void setContainerSafeAreaInsets(UIEdgeInsets insets);

    // Auto Layout (NSLayoutConstraint.h; solved by LayoutEngine.h in the
    // layout pass). A view keeps the frame it is given, resized by its
    // autoresizingMask when its superview's size changes, unless
    // translatesAutoresizingMaskIntoConstraints is false: then the layout
    // pass sets its frame from its constraints. Definitions: UIViewConstraints.cpp.
    bool translatesAutoresizingMaskIntoConstraints() const;
    void setTranslatesAutoresizingMaskIntoConstraints(bool);
    UIViewAutoresizing autoresizingMask() const;
    void setAutoresizingMask(UIViewAutoresizing);
    // The constraints this view holds (NSLayoutConstraint.h says which view holds one).
    const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints() const;
    void addConstraint(const std::shared_ptr<NSLayoutConstraint>&);
    void addConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>&);
    void removeConstraint(const std::shared_ptr<NSLayoutConstraint>&);
    void removeConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>&);
    NSLayoutXAxisAnchor leftAnchor() const { return { layoutItem(), NSLayoutAttribute::left }; }
    NSLayoutXAxisAnchor rightAnchor() const { return { layoutItem(), NSLayoutAttribute::right }; }
    NSLayoutXAxisAnchor leadingAnchor() const { return { layoutItem(), NSLayoutAttribute::leading }; }
    NSLayoutXAxisAnchor trailingAnchor() const { return { layoutItem(), NSLayoutAttribute::trailing }; }
    NSLayoutXAxisAnchor centerXAnchor() const { return { layoutItem(), NSLayoutAttribute::centerX }; }
    NSLayoutYAxisAnchor topAnchor() const { return { layoutItem(), NSLayoutAttribute::top }; }
    NSLayoutYAxisAnchor bottomAnchor() const { return { layoutItem(), NSLayoutAttribute::bottom }; }
    NSLayoutYAxisAnchor centerYAnchor() const { return { layoutItem(), NSLayoutAttribute::centerY }; }
    NSLayoutDimension widthAnchor() const { return { layoutItem(), NSLayoutAttribute::width }; }
    NSLayoutDimension heightAnchor() const { return { layoutItem(), NSLayoutAttribute::height }; }
    const std::shared_ptr<UILayoutGuide>& safeAreaLayoutGuide() const;
    // Views whose intrinsicContentSize() changes call this so the next pass re-reads it.
    void invalidateIntrinsicContentSize();
    UILayoutPriority contentHuggingPriority(UILayoutConstraintAxis) const;
    void setContentHuggingPriority(UILayoutPriority, UILayoutConstraintAxis);
    UILayoutPriority contentCompressionResistancePriority(UILayoutConstraintAxis) const;
    void setContentCompressionResistancePriority(UILayoutPriority, UILayoutConstraintAxis);
    // The layout engine of this view's hierarchy, if it has one yet.
    LayoutEngine* layoutEngine() const;

    // Drawing. draw() paints the view's own content into `context`, in the
    // view's coordinates; `rect` is the part that needs painting.
    virtual void draw(CoreGraphics::CGContext& context, CGRect rect);
    // Where draw() paints, in the view's coordinates, when it reaches past
    // the bounds (a scaled spinner); nullopt when it stays inside them.
    virtual std::optional<CGRect> drawingOverflow() const { return std::nullopt; }
    void setNeedsDisplay();
    bool needsDisplay() const { return m_needsDisplay; }
    void clearNeedsDisplay() { m_needsDisplay = false; }
    // The view's layer, made on first use; its bounds follow the view's.
    // Layers added to it (video, previews) are drawn over the view's own
    // content and under its subviews, in the view's coordinates.
    const std::shared_ptr<QuartzCore::CALayer>& layer() const;

    // Coordinates and hit testing. A null `other` means the window's coordinates.
    CGPoint convertPointTo(CGPoint, const UIView* other) const;
    CGPoint convertPointFrom(CGPoint, const UIView* other) const;
    CGRect convertRectTo(CGRect, const UIView* other) const;
    CGRect convertRectFrom(CGRect, const UIView* other) const;
    virtual bool pointInside(CGPoint) const;
    // The deepest visible, interactive descendant containing the point (in
    // this view's coordinates), this view, or nullptr.
    virtual std::shared_ptr<UIView> hitTest(CGPoint);

    // Animations. `animations` runs at once; the completion runs with true
    // after the duration on the main run loop. A transition started on a view
    // that already runs one replaces it: the earlier completion then runs with
    // false on the next pass of the loop.
    using Animations = std::function<void()>;
    using Completion = std::function<void(bool finished)>;
    static void transition(const std::shared_ptr<UIView>& view, Foundation::Seconds duration,
        UIViewAnimationOptions options, Animations animations, Completion completion);
    static void animate(Foundation::Seconds duration, Foundation::Seconds delay, UIViewAnimationOptions options,
        Animations animations, Completion completion = {});
    static void animate(Foundation::Seconds duration, Animations animations, Completion completion = {});
    std::optional<UIViewTransition> runningTransition() const;

    // Automation: the key properties of this view for the dump ("frame",
    // "hidden", "alpha", "backgroundColor", ...). Overrides call the base first.
    virtual void automationProperties(Foundation::Value::Dictionary& into) const;

    // The controller whose root view this is, if any.
    std::shared_ptr<UIViewController> owningViewController() const { return m_viewController.lock(); }
    std::shared_ptr<UIResponder> nextResponder() const override;

protected:
    explicit UIView(CGRect frame);

private:
    friend class UIViewController;
    friend class UIWindow;
    friend class NSLayoutConstraint;
    friend class LayoutEngine;
    friend class LayoutItem;

    // Auto Layout bookkeeping (UIViewConstraints.cpp).
    LayoutItem layoutItem() const;
    UIViewLayoutState& autoLayout() const;
    UIView& hierarchyRoot();
    void constraintsChanged();
    void constraintConstantChanged(const std::shared_ptr<NSLayoutConstraint>&);
    void layoutGeometryChanged(CGSize oldSize);
    void prepareToLeaveSuperview();
    void didJoinHierarchy();
    void updateConstraintLayout();

    void attachSubview(const std::shared_ptr<UIView>&, std::size_t index);
    void notifyWindowChange(const std::shared_ptr<UIWindow>& newWindow, bool after);
    void markNeedsLayoutFromHierarchy();
    std::shared_ptr<UIView> sharedView() { return std::static_pointer_cast<UIView>(shared_from_this()); }
    CGPoint originInWindow() const;

    struct RunningTransition {
        UIViewTransition record;
        std::uint64_t runLoopEntry { 0 };
        std::shared_ptr<Completion> completion;
    };

    CGPoint m_center;
    CGRect m_bounds;
    std::vector<std::shared_ptr<UIView>> m_subviews;
    std::weak_ptr<UIView> m_superview;
    std::weak_ptr<UIViewController> m_viewController;
    std::optional<UIColor> m_backgroundColor;
    bool m_hidden { false };
    CGFloat m_alpha { 1 };
    UIEdgeInsets m_containerSafeAreaInsets;
    bool m_clipsToBounds { false };
    long m_tag { 0 };
    std::optional<std::string> m_accessibilityIdentifier;
    bool m_userInteractionEnabled { true };
    std::vector<std::shared_ptr<UIGestureRecognizer>> m_gestureRecognizers;
    bool m_needsLayout { true };
    bool m_needsDisplay { true };
    std::optional<RunningTransition> m_transition;
    mutable std::shared_ptr<QuartzCore::CALayer> m_layer;
    mutable std::unique_ptr<UIViewLayoutState> m_autoLayout;
};

// "#RRGGBBAA" for a colour, as the automation dump shows it.
std::string hexDescription(const UIColor&);

} // namespace UIKit
