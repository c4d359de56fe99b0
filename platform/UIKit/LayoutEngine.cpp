/*
 * Mirrors a view hierarchy's layout constraints into a Cassowary solver and writes the solved
 * frames back. Each layout identity, whether a view or a safe-area guide, becomes an Item holding
 * left, top, width and height variables. Fixed facts go in as that item's inputs: the frames of
 * views the engine does not lay out, a guide's inset bounds, and intrinsic sizes. update() resyncs
 * the structure or the inputs, applies queued constant changes, solves and writes the frames.
 * Removed constraints are counted, and the solver is rebuilt from scratch once they far outnumber
 * the live ones.
 */
#include "UIKit/LayoutEngine.h"

#include "Foundation/Console.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewLayoutState.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace UIKit {

namespace {

// How an item's inputs are built: none, fixed (absolute in root coordinates), relative (to its
// superview's item), safeArea (the owner's bounds less insets) or intrinsic (content size).
enum class InputMode { none, fixed, relative, safeArea, intrinsic };

// What an item's input constraints were made for; while it stays the same
// only their constants change.
struct InputKey {
    InputMode mode { InputMode::none };
    LayoutIdentity reference { 0 };
    bool intrinsicWidth { false };
    bool intrinsicHeight { false };
    // In the order hugging x, resistance x, hugging y, resistance y, so a priority change rebuilds
    // the inputs.
    std::array<UILayoutPriority, 4> priorities {};
    // When the key is equal and the pin count matches, refreshInputs only updates constants
    // instead of removing and re-adding the constraints.
    bool operator==(const InputKey&) const = default;
};

// A constraint still to be built; its expression already carries the negated value, so the
// relation reads against zero.
struct Pin {
    Cassowary::Expression expression;
    Cassowary::Relation relation;
    double strength;
    // Set for an intrinsic size: the strength against shrinking below it.
    std::optional<double> belowStrength;

    // Consumes the pin. With belowStrength set, it builds one two-sided constraint whose strengths
    // differ above and below the target.
    Cassowary::Constraint constraint() &&
    {
        if (belowStrength)
            return Cassowary::Constraint::twoSided(std::move(expression), strength, *belowStrength);
        return Cassowary::Constraint(std::move(expression), relation, strength);
    }
};

// Where the view's frame origin lies in the root's coordinates, bounds
// origins left out (see the header).
CGPoint absoluteOrigin(const UIView& view, const UIView& root)
{
    // Sums frame origins up to the root, leaving out the root's own frame. A view at (10,5) inside
    // a superview at (20,30), itself a child of the root, gives (30,35). If the root is not an
    // ancestor, the sum runs to the top of the tree.
    CGPoint point {};
    for (const UIView* current = &view; current && current != &root; current = current->superview().get()) {
        auto frame = current->frame();
        point.x += frame.origin.x;
        point.y += frame.origin.y;
    }
    return point;
}

bool isOutput(const UIView& view, const UIView& root)
{
    // The engine writes frames only for views other than the root that opt out of
    // autoresizing-mask translation.
    return &view != &root && !view.translatesAutoresizingMaskIntoConstraints();
}

} // namespace

// The seen flag drives the mark-and-sweep in syncStructure, and inputs are kept so that they can
// be removed later.
struct LayoutEngine::Item {
    LayoutItem item;
    Cassowary::Variable left, top, width, height;
    std::vector<Cassowary::Constraint> inputs;
    InputKey key;
    bool seen { true };
};

struct LayoutEngine::ConstraintRecord {
    // Held weakly, so the engine keeps no deactivated constraint alive. constant and priority
    // record what went into the solver so that changes can be detected.
    std::weak_ptr<NSLayoutConstraint> constraint;
    std::optional<Cassowary::Constraint> solverConstraint;
    CGFloat constant { 0 };
    UILayoutPriority priority { UILayoutPriorityRequired };
    // False after the solver refused the constraint; solverConstraint stays set in that case, so a
    // refused constraint is not re-added on every sync.
    bool inSolver { false };
    bool seen { true };
};

LayoutEngine::LayoutEngine() = default;

LayoutEngine::~LayoutEngine()
{
    // Clears isEngineItem on views that are still alive, so none keeps a flag that points at a
    // gone engine.
    for (auto& [identity, item] : m_items) {
        if (auto view = item->item.view(); view && view->m_autoLayout)
            view->m_autoLayout->isEngineItem = false;
    }
}

double LayoutEngine::strengthFor(UILayoutPriority priority)
{
    // A required priority maps to the solver's required strength, and any other priority maps to
    // its own number with a floor of 1: 250 gives 250, and 0 gives 1.
    if (priority >= UILayoutPriorityRequired)
        return Cassowary::Strength::required;
    return std::max<double>(priority, 1);
}

void LayoutEngine::constantChanged(const std::shared_ptr<NSLayoutConstraint>& constraint)
{
    // Only queued; update() applies it, and its lock() skips constraints that are gone by then.
    m_changedConstants.push_back(constraint);
}

LayoutEngine::Item& LayoutEngine::itemFor(const LayoutItem& layoutItem, UIView&)
{
    // Creates the item on first sight with four variables named after its description, and marks
    // it seen on every call.
    auto& slot = m_items[layoutItem.identity()];
    if (!slot) {
        auto name = layoutItem.description();
        slot = std::make_unique<Item>(Item { layoutItem, Cassowary::Variable(name + ".left"),
            Cassowary::Variable(name + ".top"), Cassowary::Variable(name + ".width"), Cassowary::Variable(name + ".height"),
            {}, {}, true });
        if (auto view = layoutItem.view())
            view->autoLayout().isEngineItem = true;
    }
    slot->seen = true;
    return *slot;
}

Cassowary::Expression LayoutEngine::attributeExpression(const Item& item, NSLayoutAttribute attribute) const
{
    // Leading and trailing map straight to left and right; centerX is left + 0.5 × width.
    switch (attribute) {
    case NSLayoutAttribute::left:
    case NSLayoutAttribute::leading:
        return item.left;
    case NSLayoutAttribute::right:
    case NSLayoutAttribute::trailing:
        return item.left + item.width;
    case NSLayoutAttribute::top:
        return item.top;
    case NSLayoutAttribute::bottom:
        return item.top + item.height;
    case NSLayoutAttribute::centerX:
        return item.left + 0.5 * item.width;
    case NSLayoutAttribute::centerY:
        return item.top + 0.5 * item.height;
    case NSLayoutAttribute::width:
        return item.width;
    case NSLayoutAttribute::height:
        return item.height;
    case NSLayoutAttribute::notAnAttribute:
        break;
    }
    // notAnAttribute yields an empty expression.
    return {};
}

void LayoutEngine::removeInputs(Item& item)
{
    for (auto& constraint : item.inputs)
        (void)m_solver.removeConstraint(constraint);
    // Counted for rebuildSolverIfMostlyRetired. The key is reset so that the next refreshInputs
    // rebuilds the inputs rather than only updating constants.
    m_retiredConstraints += item.inputs.size();
    item.inputs.clear();
    item.key = {};
}

void LayoutEngine::rebuildSolverIfMostlyRetired()
{
    std::size_t live = 0;
    for (auto& [identity, item] : m_items)
        live += item->inputs.size();
    for (auto& [identity, record] : m_constraints)
        live += record->inSolver ? 1 : 0;
    // The rebuild runs only when retired > 64 + live; with 100 live constraints, 165 retired
    // triggers it and 164 does not.
    if (m_retiredConstraints <= 64 + live)
        return;
    // Everything that was in the solver goes back in below (inputs, then the
    // constraints in the hierarchy's order); one refused before stays out, as
    // it would have without the rebuild.
    m_solver = Cassowary::Solver();
    m_retiredConstraints = 0;
    for (auto& [identity, item] : m_items) {
        item->inputs.clear();
        // Nothing is re-added here; syncStructure then refreshes every item's inputs and calls
        // addToSolver on records that no longer hold a solverConstraint.
        item->key = {};
    }
    for (auto& [identity, record] : m_constraints) {
        if (record->inSolver) {
            // Only records that were in the solver are reset; refused ones keep solverConstraint
            // and so stay out.
            record->solverConstraint.reset();
            record->inSolver = false;
        }
    }
}

// Returns whether any input constraint was added or had its constant changed. An item without an
// owning view, or a guide whose owner has no item, gets no inputs and returns false.
bool LayoutEngine::refreshInputs(Item& item)
{
    using Cassowary::Relation;
    InputKey key;
    std::vector<Pin> pins;
    auto pin = [&](Cassowary::Expression terms, double value, Relation relation = Relation::equal, double strength = Cassowary::Strength::required) {
        // pin(item.left, 12) stores left − 12, which the relation compares with zero.
        terms.setConstant(-value);
        pins.push_back(Pin { std::move(terms), relation, strength });
    };

    auto view = item.item.view();
    auto owner = item.item.owningView();
    if (!owner)
        return false;
    if (item.item.isGuide()) {
        // A safe-area guide: the owning view's bounds less its insets.
        auto ownerItem = m_items.find(owner->autoLayout().identity);
        if (ownerItem == m_items.end())
            return false;
        auto& o = *ownerItem->second;
        auto insets = owner->safeAreaInsets();
        key.mode = InputMode::safeArea;
        key.reference = ownerItem->first;
        pin(item.left - o.left, insets.left);
        pin(item.top - o.top, insets.top);
        // With insets of 20 at the top and 34 at the bottom on an 800-tall owner, the guide's
        // height is pinned to 746.
        pin(item.width - o.width, -insets.left - insets.right);
        pin(item.height - o.height, -insets.top - insets.bottom);
    } else if (view->superview() && !view->translatesAutoresizingMaskIntoConstraints()) {
        // Laid out by the solver; its content size, if any, pulls on its size.
        auto size = view->intrinsicContentSize();
        auto& state = view->autoLayout();
        key.mode = InputMode::intrinsic;
        key.intrinsicWidth = size.width != UIView::noIntrinsicMetric;
        // A dimension reporting noIntrinsicMetric gets no pin and is left to the explicit
        // constraints.
        key.intrinsicHeight = size.height != UIView::noIntrinsicMetric;
        key.priorities = { state.contentHugging[0], state.compressionResistance[0], state.contentHugging[1],
            state.compressionResistance[1] };
        // Hugging holds the size from growing past its content, compression
        // resistance from shrinking below it: one two-sided constraint while
        // both are optional (it re-solves a long row of views in a few
        // pivots where the pair of inequalities takes thousands), else the
        // pair, the required side an inequality.
        auto pinIntrinsic = [&](const Cassowary::Variable& dimension, double content, UILayoutPriority hugging, UILayoutPriority resistance) {
            double above = strengthFor(hugging), below = strengthFor(resistance);
            // Hugging 250 with resistance 750 gives one equality at strength 250 above and 750
            // below. With resistance 1000 it gives a ≤ at 250 and a required ≥.
            if (above < Cassowary::Strength::required && below < Cassowary::Strength::required) {
                pin(dimension, content, Relation::equal, above);
                pins.back().belowStrength = below;
                return;
            }
            pin(dimension, content, Relation::lessThanOrEqual, above);
            pin(dimension, content, Relation::greaterThanOrEqual, below);
        };
        if (key.intrinsicWidth)
            pinIntrinsic(item.width, size.width, state.contentHugging[0], state.compressionResistance[0]);
        if (key.intrinsicHeight)
            pinIntrinsic(item.height, size.height, state.contentHugging[1], state.compressionResistance[1]);
    } else {
        // An input: its frame, relative to its superview when that is solved too.
        auto superview = view->superview();
        auto frame = view->frame();
        auto superItem = superview ? m_items.find(superview->autoLayout().identity) : m_items.end();
        // A view without a superview is pinned at (0,0) with its bounds size.
        if (!superview) {
            key.mode = InputMode::fixed;
            frame = CGRect { {}, view->bounds().size };
        } else if (superItem != m_items.end()) {
            key.mode = InputMode::relative;
            key.reference = superItem->first;
            pin(item.left - superItem->second->left, frame.origin.x);
            pin(item.top - superItem->second->top, frame.origin.y);
        } else {
            // The superview is not solved, so the view is pinned at its absolute position in the
            // root's coordinates.
            key.mode = InputMode::fixed;
        }
        if (key.mode == InputMode::fixed) {
            CGPoint origin {};
            if (superview) {
                // Relative to the hierarchy's root: find it.
                auto root = superview;
                while (auto parent = root->superview())
                    root = parent;
                origin = absoluteOrigin(*view, *root);
            }
            pin(item.left, origin.x);
            pin(item.top, origin.y);
        }
        pin(item.width, frame.size.width);
        pin(item.height, frame.size.height);
    }

    // The same kind of inputs as before: only the constants that differ are pushed to the solver.
    // A refused change is logged, and the old constraint stays in place.
    if (key == item.key && pins.size() == item.inputs.size()) {
        bool changed = false;
        for (std::size_t i = 0; i < pins.size(); ++i) {
            double constant = pins[i].expression.constant();
            if (item.inputs[i].expression().constant() != constant) {
                changed = true;
                if (auto status = m_solver.setConstant(item.inputs[i], constant))
                    Foundation::systemLog("[LayoutConstraints] Unable to simultaneously satisfy constraints: " + status->message);
            }
        }
        return changed;
    }
    // Otherwise every input is rebuilt. A pin the solver refuses is still stored, so that
    // removeInputs takes it out later.
    removeInputs(item);
    item.key = key;
    for (auto& p : pins) {
        auto constraint = std::move(p).constraint();
        if (auto status = m_solver.addConstraint(constraint))
            Foundation::systemLog("[LayoutConstraints] Unable to simultaneously satisfy constraints: " + status->message);
        item.inputs.push_back(std::move(constraint));
    }
    return true;
}

bool LayoutEngine::refreshSafeAreaGuides(UIView& root)
{
    bool changed = false;
    for (auto& [identity, item] : m_items) {
        if (!item->item.isGuide())
            continue;
        // Only guides of views the engine lays out are refreshed, because only their owners'
        // frames move with writeFrames.
        if (auto owner = item->item.owningView(); owner && isOutput(*owner, root))
            changed = refreshInputs(*item) || changed;
    }
    return changed;
}

// Builds first − multiplier × second − constant, compared with zero; a.width = 0.5 × b.width + 10
// becomes a.width − 0.5·b.width − 10. It returns early, leaving the record untouched, when the
// constraint is gone or an item is unknown.
void LayoutEngine::addToSolver(ConstraintRecord& record)
{
    auto constraint = record.constraint.lock();
    if (!constraint)
        return;
    auto first = m_items.find(constraint->firstItem().identity());
    if (first == m_items.end())
        return;
    Cassowary::Expression expression = attributeExpression(*first->second, constraint->firstAttribute());
    if (constraint->secondItem() && constraint->secondAttribute() != NSLayoutAttribute::notAnAttribute) {
        auto second = m_items.find(constraint->secondItem().identity());
        if (second == m_items.end())
            return;
        expression -= attributeExpression(*second->second, constraint->secondAttribute()) * constraint->multiplier();
    }
    expression.setConstant(expression.constant() - constraint->constant());
    Cassowary::Relation relation = constraint->relation() == NSLayoutRelation::equal ? Cassowary::Relation::equal
        : constraint->relation() == NSLayoutRelation::lessThanOrEqual                 ? Cassowary::Relation::lessThanOrEqual
                                                                                      : Cassowary::Relation::greaterThanOrEqual;
    Cassowary::Constraint solverConstraint(std::move(expression), relation, strengthFor(constraint->priority()));
    record.constant = constraint->constant();
    record.priority = constraint->priority();
    record.solverConstraint = solverConstraint;
    // When the solver refuses the constraint, the record still keeps solverConstraint with
    // inSolver false; only a later constant change retries it.
    if (auto status = m_solver.addConstraint(solverConstraint)) {
        record.inSolver = false;
        Foundation::systemLog("[LayoutConstraints] Unable to simultaneously satisfy constraints. Will attempt to recover by "
                              "breaking constraint "
            + constraint->description());
        return;
    }
    record.inSolver = true;
}

void LayoutEngine::syncStructure(UIView& root)
{
    std::vector<std::shared_ptr<NSLayoutConstraint>> active;
    // A depth-first walk; subviews are pushed in reverse so that the first subview is visited
    // first, which gives the hierarchy's order.
    std::vector<UIView*> pending { &root };
    while (!pending.empty()) {
        UIView* view = pending.back();
        pending.pop_back();
        if (view->m_autoLayout) {
            for (auto& constraint : view->m_autoLayout->constraints)
                active.push_back(constraint);
        }
        for (auto it = view->subviews().rbegin(); it != view->subviews().rend(); ++it)
            pending.push_back(it->get());
    }

    for (auto& [identity, item] : m_items)
        item->seen = false;
    for (auto& [identity, record] : m_constraints)
        record->seen = false;
    for (auto& constraint : active) {
        auto& first = constraint->firstItem();
        auto& second = constraint->secondItem();
        // A constraint whose item has no owning view gets no record, and any record it already had
        // is swept below.
        if (!first.owningView() || (second && !second.owningView()))
            continue;
        for (auto* layoutItem : { &first, &second }) {
            if (!*layoutItem)
                continue;
            itemFor(*layoutItem, root);
            // A guide also needs its owner's item, because the guide's inputs refer to the owner's
            // variables.
            if (layoutItem->isGuide())
                itemFor(LayoutItem(layoutItem->owningView()), root);
        }
        auto& record = m_constraints[constraint->identity()];
        if (!record)
            record = std::make_unique<ConstraintRecord>(ConstraintRecord { constraint, std::nullopt, 0, 0, false, true });
        record->seen = true;
    }

    // Out with what left, first the constraints, then the items they were about.
    for (auto it = m_constraints.begin(); it != m_constraints.end();) {
        if (it->second->seen) {
            ++it;
            continue;
        }
        if (it->second->inSolver) {
            (void)m_solver.removeConstraint(*it->second->solverConstraint);
            ++m_retiredConstraints;
        }
        it = m_constraints.erase(it);
    }
    for (auto it = m_items.begin(); it != m_items.end();) {
        if (it->second->seen) {
            ++it;
            continue;
        }
        removeInputs(*it->second);
        if (auto view = it->second->item.view(); view && view->m_autoLayout)
            view->m_autoLayout->isEngineItem = false;
        it = m_items.erase(it);
    }
    rebuildSolverIfMostlyRetired();
    // Inputs first (frames are facts), then the constraints that are new or changed.
    for (auto& [identity, item] : m_items)
        refreshInputs(*item);
    // In the order the hierarchy holds them, so that of two conflicting
    // constraints the one activated later is the one refused.
    for (auto& constraint : active) {
        auto found = m_constraints.find(constraint->identity());
        if (found == m_constraints.end())
            continue;
        auto& record = found->second;
        if (!record->solverConstraint) {
            addToSolver(*record);
        } else if (constraint->priority() != record->priority) {
            if (record->inSolver) {
                (void)m_solver.removeConstraint(*record->solverConstraint);
                ++m_retiredConstraints;
            }
            addToSolver(*record);
        }
    }
}

void LayoutEngine::update(UIView& root)
{
    // A structure sync refreshes every item's inputs as well, so both flags are cleared.
    if (m_structureChanged) {
        m_structureChanged = false;
        m_inputsChanged = false;
        syncStructure(root);
    } else if (m_inputsChanged) {
        m_inputsChanged = false;
        for (auto& [identity, item] : m_items)
            refreshInputs(*item);
    }
    auto changed = std::move(m_changedConstants);
    // Cleared explicitly because a moved-from vector is only guaranteed valid, not empty.
    m_changedConstants.clear();
    for (auto& weak : changed) {
        auto constraint = weak.lock();
        if (!constraint)
            continue;
        auto it = m_constraints.find(constraint->identity());
        if (it == m_constraints.end())
            continue;
        auto& record = *it->second;
        // Setting a constant away and back before update leaves nothing to do.
        if (record.constant == constraint->constant())
            continue;
        if (!record.inSolver) {
            addToSolver(record); // a refused constraint gets another chance with its new constant
            continue;
        }
        record.constant = constraint->constant();
        // Negated, matching how addToSolver stored −constant in the expression. record.constant is
        // already updated even if this fails.
        if (auto status = m_solver.setConstant(*record.solverConstraint, -constraint->constant())) {
            Foundation::systemLog("[LayoutConstraints] Unable to simultaneously satisfy constraints. Will attempt to recover by "
                                  "keeping the constant of constraint "
                + constraint->description());
        }
    }
    m_solver.updateVariables();
    ++m_solveCount;
    writeFrames(root);
    // The safe areas of views laid out here follow the frames just written.
    for (int round = 0; round < 4 && refreshSafeAreaGuides(root); ++round) {
        m_solver.updateVariables();
        writeFrames(root);
    }
}

void LayoutEngine::writeFrames(UIView& root)
{
    struct Output {
        std::shared_ptr<UIView> view;
        Item* item;
        int depth;
    };
    std::vector<Output> outputs;
    for (auto& [identity, item] : m_items) {
        auto view = item->item.view();
        if (!view || !isOutput(*view, root))
            continue;
        int depth = 0;
        for (auto parent = view->superview(); parent; parent = parent->superview())
            ++depth;
        outputs.push_back(Output { std::move(view), item.get(), depth });
    }
    // Shallow views first, so that each superview's frame is written before absoluteOrigin reads
    // it for a child. Depth is counted to the topmost ancestor.
    std::sort(outputs.begin(), outputs.end(), [](const Output& a, const Output& b) { return a.depth < b.depth; });

    CGFloat scale = UIScreen::main().scale();
    // Edges are rounded rather than origin and size. At scale 2, left 10.3 becomes 10.5 and right
    // 30.7 becomes 30.5, giving width 20, so neighbours that share an edge stay flush.
    auto pixel = [scale](double value) { return std::round(value * scale) / scale; };
    for (auto& output : outputs) {
        auto& item = *output.item;
        double left = pixel(item.left.value()), top = pixel(item.top.value());
        double right = pixel(item.left.value() + item.width.value());
        double bottom = pixel(item.top.value() + item.height.value());
        // Converts the solver's root coordinates into the superview's coordinates.
        auto origin = absoluteOrigin(*output.view->superview(), root);
        auto frame = CGRect::make(left - origin.x, top - origin.y, right - left, bottom - top);
        // setFrame is called only when the rounded frame actually differs.
        if (frame != output.view->frame())
            output.view->setFrame(frame);
    }
}

} // namespace UIKit
