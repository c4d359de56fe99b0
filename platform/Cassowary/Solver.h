// Cassowary::Solver: an incremental linear-arithmetic constraint solver (the
// Cassowary algorithm of Badros, Borning and Stuckey, 2001).
//
// Required constraints must all hold; optional ones (any lower strength) are
// satisfied as well as possible, strength by strength: the objective has one
// row per strength in use, compared in order (a symbolic weight, as the
// paper's strengths), so no amount of error at weaker strengths buys any
// error at a stronger one; errors of one strength add up. The tableau is
// kept solved between calls: adding or removing a constraint, changing a
// constraint's constant or suggesting a value for an edit variable re-solves
// from the current solution (dual simplex for constant changes, so a changed
// constant costs about as much as the rows it touches, not a new solve,
// then a check that no level can still improve, see setConstant). The dual
// simplex ranks the levels' ratios with a tolerance: ratios equal but for
// rounding tie, and the weaker level decides (see compareRatios).
// Values reach the variables only in updateVariables().
//
// Failures are values, never fatal: a required constraint that conflicts with
// the required ones already present is refused with a message naming it, and
// the solution is then the optimum of the constraints that remain (as a fresh
// solver's would be). Not thread-safe: one thread per solver.
//
// Beyond the paper's tableau, the solver keeps a column index (for each
// symbol, the rows that hold it), so substituting a symbol and choosing a
// pivot row touch only the rows involved rather than every row. Of the
// symbols that may enter the basis, the simplex takes the one the fewest
// rows hold, which keeps rows short (see PivotRule). Dummy
// symbols (the markers of required equalities) are left out of it: they fill
// the rows of long chains of constraints, are never pivoted on by the
// simplex, and the rare operations that need their rows (removing or
// changing a required equality) look through all rows instead.
//
// A required equality that restates others (a duplicate, or one implied by
// several) keeps a row of dummies alone, `its marker = Σ others' markers`
// with a zero constant: it holds exactly while that row does. Such a row is
// the one that takes over when one of the equalities it relates is removed,
// and a constant change that would make its constant non-zero is a conflict.
#pragma once

#include "Cassowary/Constraint.h"
#include "Cassowary/Row.h"
#include "Cassowary/Variable.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace Cassowary {

struct SolverError {
    enum class Kind {
        unsatisfiableConstraint,
        duplicateConstraint,
        unknownConstraint,
        duplicateEditVariable,
        unknownEditVariable,
        requiredEditVariable,
        internalError,
    };
    Kind kind;
    std::string message;
};

// Nothing on success; the error otherwise.
using SolverStatus = std::optional<SolverError>;

class Solver {
public:
    Solver();
    ~Solver();
    Solver(const Solver&) = delete;
    Solver& operator=(const Solver&) = delete;
    Solver(Solver&&) = default;
    Solver& operator=(Solver&&) = default;

    [[nodiscard]] SolverStatus addConstraint(const Constraint&);
    [[nodiscard]] SolverStatus removeConstraint(const Constraint&);
    bool hasConstraint(const Constraint&) const;
    // Changes the constant of the constraint's expression (`terms + constant
    // relation 0`) in place. Refused, and nothing changes, when the
    // constraint is required and the new constant makes the required
    // constraints conflict.
    [[nodiscard]] SolverStatus setConstant(const Constraint&, double constant);

    // An edit variable is held at a suggested value with the given (optional) strength.
    [[nodiscard]] SolverStatus addEditVariable(const Variable&, double strength);
    [[nodiscard]] SolverStatus removeEditVariable(const Variable&);
    bool hasEditVariable(const Variable&) const;
    [[nodiscard]] SolverStatus suggestValue(const Variable&, double value);

    // Writes the current solution into every variable the solver knows.
    void updateVariables();
    // The current solution for one variable (0 for one the solver does not know).
    double valueOf(const Variable&) const;

    // Symbols the tableau has made so far. They are never reused, and a
    // variable stays known after the last constraint on it is removed: a user
    // that keeps adding and removing constraints starts a fresh solver from
    // time to time (see UIKit's LayoutEngine).
    std::size_t symbolCount() const { return m_kinds.size(); }

    std::size_t constraintCount() const { return m_constraints.size(); }

private:
    enum class Kind : std::uint8_t { invalid, external, slack, error, dummy };
    static constexpr Symbol invalidSymbol = 0;

    struct Tag {
        Symbol marker { invalidSymbol };
        Symbol other { invalidSymbol };
        // The coefficients of marker and other in the constraint's own row,
        // before any substitution: what a change of constant is divided by.
        double markerCoefficient { 0 };
        double otherCoefficient { 0 };
    };
    struct ConstraintRecord {
        Constraint constraint;
        Tag tag;
    };
    struct VariableRecord {
        Variable variable;
        Symbol symbol;
    };

    // The objective levels an optional constraint's errors are counted at
    // (two for a two-sided equality with different strengths).
    static std::vector<double> optionalStrengths(const Constraint&);
    Symbol newSymbol(Kind);
    Symbol symbolFor(const Variable&);
    bool isRestricted(Symbol symbol) const { return m_kinds[symbol] != Kind::external; }

    Row createRow(const Constraint&, Tag&);
    Symbol chooseSubject(const Row&, const Tag&) const;
    bool allDummies(const Row&) const;
    bool addWithArtificialVariable(Row&, const Tag&);
    // The objective's row at a strength, made when the strength is new.
    Row& levelFor(double strength);
    Row* existingLevel(double strength);
    void releaseLevel(double strength);
    // How a simplex picks among the symbols that may enter: by the fewest
    // rows holding them (keeps the tableau sparse: in a long row of views it
    // turns a re-solve of thousands of pivots, each over rows as long as the
    // row of views, into a few short ones), or the lowest symbol, which
    // cannot cycle.
    enum class PivotRule { sparsestColumn, lowestSymbol };
    static constexpr int degeneratePivotsBeforeBlandsRule = 50;
    std::size_t columnLength(Symbol) const;
    SolverStatus optimize(std::span<Row> objective);
    SolverStatus optimize() { return optimize(m_levels); }
    Symbol enteringSymbol(std::span<const Row> objective, PivotRule) const;
    // A restricted row below zero, or a dummy's row off zero.
    bool isInfeasible(Symbol basic, const Row&) const;
    void findInfeasibleRows();
    SolverStatus dualOptimize();
    Symbol leavingRowFor(Symbol entering);
    Symbol dualEnteringSymbol(const Row&, PivotRule) const;
    // Orders two symbols' ratios for the dual simplex, strongest level first:
    // -1 when the first is smaller, 0 when they tie at every level.
    static int compareRatios(std::span<const double>, std::span<const double>);
    Symbol markerLeavingRow(Symbol marker);
    void pivot(Symbol leaving, Symbol entering);
    // Takes the marker's equation out of the tableau (dropping the constraint it stands for).
    void eliminateMarker(Symbol marker);
    void removeMarkerEffects(Symbol marker, double strength);
    void shiftConstant(const Tag&, double delta);

    // Tableau bookkeeping: every change to a basic row goes through these so
    // that the column index holds every row that holds a symbol.
    void insertRow(Symbol basic, Row&&);
    std::unique_ptr<Row> takeRow(Symbol basic);
    void substitute(Symbol, const Row&);
    // The symbol's column, its stale entries dropped first.
    const std::vector<Symbol>& column(Symbol);
    bool hasColumn(Symbol symbol) const { return m_kinds[symbol] != Kind::dummy; }
    // The basic symbols whose rows hold `symbol` (a copy: callers change rows).
    std::vector<Symbol> rowsHolding(Symbol);

    // Keyed by the handles' identities; each record holds the handle itself
    // (an edit's constraint holds its variable), so no key's object can die
    // and its address come back while the record is here.
    std::unordered_map<const void*, ConstraintRecord> m_constraints;
    std::unordered_map<const void*, Constraint> m_edits;
    std::unordered_map<const void*, VariableRecord> m_variables;

    // Indexed by symbol.
    std::vector<Kind> m_kinds;
    std::vector<std::unique_ptr<Row>> m_rows;     // the row of a basic symbol
    // The basic symbols whose rows hold the symbol, and maybe some that no
    // longer do (or twice): a row that drops a symbol or leaves the tableau
    // leaves its entry, which column() drops when it next reads.
    std::vector<std::vector<Symbol>> m_columns;

    // The objective, strongest strength first, and the strength of each row
    // and how many constraints use it.
    std::vector<Row> m_levels;
    std::vector<double> m_levelStrengths;
    std::vector<std::size_t> m_levelUsers;
    std::unique_ptr<Row> m_artificial;
    std::vector<Symbol> m_infeasible;
    std::vector<Cell> m_scratch;
};

// `x + 2 * y - 10 <= 0 (strength 1000)`, for messages.
std::string describe(const Constraint&);

} // namespace Cassowary
