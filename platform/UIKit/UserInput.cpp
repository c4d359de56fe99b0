/*
 * Simulates user actions for automation, such as taps, long presses, scrolls, typing, bar buttons
 * and alert actions. Each action calls the control, cell, recognizer or text field directly
 * instead of delivering touches. A target view is found either by hit-testing a window point or by
 * walking the hierarchy front-most first. Each action then climbs from that view through its
 * superviews to the first ancestor able to handle it. Entry points check the main thread and
 * answer false, null or nullopt when nothing handled the action.
 */
#include "UIKit/UserInput.h"

#include "UIKit/MainThread.h"
#include "UIKit/UIAlertController.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UIControl.h"
#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITextField.h"
#include "UIKit/UIWindow.h"

#include <algorithm>
#include <functional>

namespace UIKit::UserInput {

// A view counts as shown only if it and every ancestor are unhidden with an alpha of at least
// 0.01. Position on screen is not checked here.
bool isShown(const std::shared_ptr<UIView>& view)
{
    for (auto current = view; current; current = current->superview()) {
        if (current->isHidden() || current->alpha() < 0.01)
            return false;
    }
    return true;
}

namespace {

// Visits the visible views of the hierarchy, front-most first; stops when `visit` answers true.
bool anyVisibleView(const std::shared_ptr<UIView>& root, const std::function<bool(const std::shared_ptr<UIView>&)>& visit)
{
    // A hidden view's whole subtree is skipped. Subviews are visited last to first, and children
    // before their parent, so the top-most and deepest match wins.
    if (!root || root->isHidden())
        return false;
    auto& subviews = root->subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (anyVisibleView(*it, visit))
            return true;
    }
    return visit(root);
}

} // namespace

std::shared_ptr<UIView> frontmostView(const std::shared_ptr<UIWindow>& window,
    const std::function<bool(const std::shared_ptr<UIView>&)>& matches)
{
    requireMainThread("UserInput.frontmostView");
    if (!window)
        return nullptr;
    // Layout first, so that the frames tested below are current.
    window->layoutIfNeeded();
    CGRect visible = window->bounds();
    std::shared_ptr<UIView> found;
    anyVisibleView(window, [&](const std::shared_ptr<UIView>& view) {
        if (view->alpha() < 0.01 || !matches(view))
            return false;
        // Converting to nil gives window coordinates. A view that only partly overlaps the window
        // still counts.
        CGRect frame = view->convertRectTo(view->bounds(), nullptr);
        // The walk checks only isHidden, so ancestors' alpha is checked here through isShown.
        if (!frame.intersects(visible) || !isShown(view))
            return false;
        found = view;
        return true;
    });
    return found;
}

bool tap(const std::shared_ptr<UIView>& view)
{
    requireMainThread("UserInput.tap");
    if (!view || !isShown(view))
        return false;
    // Climbs until the first ancestor with interaction disabled, which ends the tap, or the first
    // control or cell, whose result is returned.
    for (auto current = view; current; current = current->superview()) {
        if (!current->isUserInteractionEnabled())
            return false;
        if (auto control = std::dynamic_pointer_cast<UIControl>(current))
            return control->tap();
        if (auto cell = std::dynamic_pointer_cast<UICollectionViewCell>(current)) {
            auto collection = std::dynamic_pointer_cast<UICollectionView>(cell->superview());
            auto indexPath = collection ? collection->indexPathFor(*cell) : std::nullopt;
            // A cell whose direct superview is not a collection view, or which has no index path
            // there, is not tapped.
            return indexPath && collection->tapItemAt(*indexPath);
        }
        if (auto row = std::dynamic_pointer_cast<UITableViewCell>(current)) {
            auto table = std::dynamic_pointer_cast<UITableView>(row->superview());
            auto indexPath = table ? table->indexPathFor(*row) : std::nullopt;
            return indexPath && table->tapRowAt(*indexPath);
        }
    }
    return false;
}

std::shared_ptr<UIControl> touchDown(const std::shared_ptr<UIWindow>& window, CGPoint point)
{
    requireMainThread("UserInput.touchDown");
    // Highlights the nearest enabled control above the hit view. A disabled control returns null
    // rather than letting the search continue further up.
    auto view = window ? window->hitTest(point) : nullptr;
    for (auto current = view; current; current = current->superview()) {
        if (auto control = std::dynamic_pointer_cast<UIControl>(current)) {
            if (!control->isEnabled())
                return nullptr;
            control->setHighlighted(true);
            return control;
        }
    }
    return nullptr;
}

bool tapAt(const std::shared_ptr<UIWindow>& window, CGPoint point)
{
    requireMainThread("UserInput.tapAt");
    if (!window)
        return false;
    // A null hit-test result reaches tap(), which answers false.
    return tap(window->hitTest(point));
}

bool longPress(const std::shared_ptr<UIView>& view, Foundation::Seconds duration)
{
    requireMainThread("UserInput.longPress");
    if (!view || !isShown(view))
        return false;
    for (auto current = view; current; current = current->superview()) {
        // Uses the nearest view with an enabled long-press recognizer. Unlike tap(), user
        // interaction being disabled does not stop the climb.
        for (auto& recognizer : current->gestureRecognizers()) {
            if (auto press = std::dynamic_pointer_cast<UILongPressGestureRecognizer>(recognizer); press && press->isEnabled())
                return press->simulatePress(duration);
        }
    }
    return false;
}

bool longPressAt(const std::shared_ptr<UIWindow>& window, CGPoint point, Foundation::Seconds duration)
{
    requireMainThread("UserInput.longPressAt");
    if (!window)
        return false;
    return longPress(window->hitTest(point), duration);
}

std::optional<CGPoint> scroll(const std::shared_ptr<UIView>& view, CGPoint distance)
{
    requireMainThread("UserInput.scroll");
    if (!view || !isShown(view))
        return std::nullopt;
    // The upper bound is raised to the lower one first, so content smaller than the view pins the
    // offset at the negative leading inset. For example, content 300 tall in bounds 500 tall with
    // no insets always scrolls to 0, while offset 100 plus 1000 with content 2000 tall gives
    // min(1100, 1500) = 1100.
    auto clamp = [](CGFloat value, CGFloat low, CGFloat high) { return std::max(low, std::min(value, std::max(low, high))); };
    auto move = [&](auto& scrollable, UIEdgeInsets inset) {
        CGSize content = scrollable.contentSize();
        CGRect bounds = scrollable.bounds();
        CGPoint offset = scrollable.contentOffset();
        CGPoint target {
            clamp(offset.x + distance.x, -inset.left, content.width + inset.right - bounds.size.width),
            clamp(offset.y + distance.y, -inset.top, content.height + inset.bottom - bounds.size.height),
        };
        scrollable.setContentOffset(target);
        // Layout at the new offset runs before returning, so the views for the newly visible area
        // are placed.
        scrollable.layoutIfNeeded();
        return target;
    };
    for (auto current = view; current; current = current->superview()) {
        if (!current->isUserInteractionEnabled())
            return std::nullopt;
        if (auto collection = std::dynamic_pointer_cast<UICollectionView>(current))
            return move(*collection, collection->contentInset());
        if (auto table = std::dynamic_pointer_cast<UITableView>(current))
            return move(*table, UIEdgeInsets {});
    }
    return std::nullopt;
}

namespace {

std::shared_ptr<UITextField> editingField()
{
    // Only a text field that is first responder receives keys; any other responder makes these
    // calls answer false.
    return std::dynamic_pointer_cast<UITextField>(UIResponder::currentFirstResponder());
}

} // namespace

bool typeText(const std::string& text)
{
    requireMainThread("UserInput.typeText");
    auto field = editingField();
    return field && field->typeText(text);
}

bool pressReturn()
{
    requireMainThread("UserInput.pressReturn");
    auto field = editingField();
    if (!field)
        return false;
    // Once a field is editing, pressing return always reports success.
    field->pressReturn();
    return true;
}

bool pressBackspace()
{
    requireMainThread("UserInput.pressBackspace");
    auto field = editingField();
    return field && field->deleteBackward();
}

bool tapBarButton(const std::string& name)
{
    requireMainThread("UserInput.tapBarButton");
    auto window = UIWindow::keyWindow();
    if (!window)
        return false;
    // The bars' buttons are controls: they take the tap as a click on them would.
    window->layoutIfNeeded();
    // Navigation bars are searched front-most first. The name "back" taps the back button.
    // Otherwise an accessibility identifier match among the left, then right, items wins over a
    // title match. A failed tap lets the search go on to bars further back.
    return anyVisibleView(window, [&](const std::shared_ptr<UIView>& view) {
        auto bar = std::dynamic_pointer_cast<UINavigationBar>(view);
        if (!bar)
            return false;
        if (name == "back")
            return tap(bar->backButton());
        auto item = bar->topItem();
        if (!item)
            return false;
        std::vector<std::shared_ptr<UIBarButtonItem>> items = item->leftBarButtonItems();
        items.insert(items.end(), item->rightBarButtonItems().begin(), item->rightBarButtonItems().end());
        for (auto& button : items) {
            if (button->accessibilityIdentifier() == name)
                return tap(bar->buttonFor(button));
        }
        for (auto& button : items) {
            if (button->title() == name)
                return tap(bar->buttonFor(button));
        }
        return false;
    });
}

bool chooseAlertAction(const std::string& title)
{
    requireMainThread("UserInput.chooseAlertAction");
    auto window = UIWindow::keyWindow();
    if (!window)
        return false;
    auto stack = window->presentationStack();
    // Searches from the top of the presentation stack, so the top-most alert gets the choice, even
    // when other controllers are presented above it.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (auto alert = std::dynamic_pointer_cast<UIAlertController>(*it))
            return alert->chooseAction(title);
    }
    return false;
}

} // namespace UIKit::UserInput
