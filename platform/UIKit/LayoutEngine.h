// LayoutEngine: the Auto Layout solver of one view hierarchy, kept by the
// hierarchy's root view and built on the Cassowary solver.
//
// Each view or layout guide that active constraints mention is an item with
// four variables: left, top, width and height, in the root's coordinates
// (each view's origin taken as its superview's plus its frame's origin, so
// that constraints inside a scrolled view are about its content). Views that
// translate their autoresizing mask into constraints are inputs: required
// constraints pin them to their current frames (relative to their superview
// when that is an item too). A safe-area guide is pinned inside its view by
// the view's safeAreaInsets(). Views with translatesAutoresizingMaskIntoConstraints
// false are outputs: their frames are written from the solution, rounded to
// the main screen's pixels, top-down, together with their intrinsic content
// size held by their hugging (≤) and compression-resistance (≥) priorities.
// A laid-out view's safe area depends on the frame it is given, so after
// writing frames the guides of such views take their new insets and the
// solve repeats until they settle (a few rounds at most).
//
// The layout pass (UIView::layoutIfNeeded) asks update() after each view's
// layoutSubviews: it does nothing unless something changed since the last
// solve, so a pass normally solves once. Changes are picked up cheaply: a
// constant change re-solves incrementally, frame changes of inputs update
// their pins' constants, and only structural changes (constraints activated
// or deactivated, views moved) walk the hierarchy again.
//
// A long-lived window whose screens come and go would make the solver grow
// without end (it never forgets a symbol); once the constraints taken out
// outnumber those in it, the next structural change rebuilds it from the
// live ones, in their order, so its size follows the hierarchy's.
//
// A required constraint that conflicts with the others is not applied: the
// system log says which ("Unable to simultaneously satisfy constraints. ...")
// and the rest is solved without it. Main thread only.
#pragma once

#include "Cassowary/Solver.h"
#include "UIKit/NSLayoutConstraint.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace UIKit {

class UIView;

class LayoutEngine {
public:
    LayoutEngine();
    ~LayoutEngine();

    // Constraints were activated or deactivated, a view moved, a view's
    // translatesAutoresizingMaskIntoConstraints or a constraint's priority changed.
    void setNeedsSync() { m_structureChanged = true; }
    // An input's frame or a view's intrinsic content size changed.
    void setInputsChanged() { m_inputsChanged = true; }
    void constantChanged(const std::shared_ptr<NSLayoutConstraint>&);
    bool needsUpdate() const { return m_structureChanged || m_inputsChanged || !m_changedConstants.empty(); }

    // Brings the solver up to date with the hierarchy under `root`, solves,
    // and writes the frames of the views it lays out.
    void update(UIView& root);
    // How many times update() solved (for tests of the layout pass).
    std::size_t solveCount() const { return m_solveCount; }
    // The solver's symbols (for tests that its size follows the hierarchy's).
    std::size_t solverSymbolCount() const { return m_solver.symbolCount(); }

    // Priority → Cassowary strength: required at 1000, the priority itself
    // below (at least 1). The solver keeps strengths strictly ordered, so a
    // higher priority is never given up for any number of lower ones.
    static double strengthFor(UILayoutPriority);

private:
    struct Item;
    struct ConstraintRecord;

    void syncStructure(UIView& root);
    // Answers whether the item's input constraints changed.
    bool refreshInputs(Item&);
    bool refreshSafeAreaGuides(UIView& root);
    void removeInputs(Item&);
    void rebuildSolverIfMostlyRetired();
    Item& itemFor(const LayoutItem&, UIView& root);
    Cassowary::Expression attributeExpression(const Item&, NSLayoutAttribute) const;
    void addToSolver(ConstraintRecord&);
    void writeFrames(UIView& root);

    Cassowary::Solver m_solver;
    // Keyed by identity, never by address: a view or constraint made after
    // another's death often has its address, and must not inherit its record.
    std::unordered_map<LayoutIdentity, std::unique_ptr<Item>> m_items;
    std::unordered_map<LayoutIdentity, std::unique_ptr<ConstraintRecord>> m_constraints;
    std::vector<std::weak_ptr<NSLayoutConstraint>> m_changedConstants;
    bool m_structureChanged { true };
    bool m_inputsChanged { true };
    std::size_t m_solveCount { 0 };
    // Constraints taken out of the solver since it was made: the solver keeps
    // their symbols, so when they outnumber the live ones it is made anew.
    std::size_t m_retiredConstraints { 0 };
};

} // namespace UIKit
