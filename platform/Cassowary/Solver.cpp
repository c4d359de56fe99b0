#include "Cassowary/Solver.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>

namespace Cassowary {

namespace {

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

SolverError failure(SolverError::Kind kind, std::string message)
{
    return SolverError { kind, std::move(message) };
}

} // namespace

std::string describe(const Constraint& constraint)
{
    std::string text;
    for (auto& term : constraint.expression().terms()) {
        double coefficient = term.coefficient;
        if (text.empty()) {
            if (coefficient < 0) {
                text += "-";
                coefficient = -coefficient;
            }
        } else {
            text += coefficient < 0 ? " - " : " + ";
            coefficient = std::fabs(coefficient);
        }
        if (coefficient != 1)
            text += number(coefficient) + " * ";
        text += term.variable.name().empty() ? "(unnamed)" : term.variable.name();
    }
    double constant = constraint.expression().constant();
    if (text.empty())
        text = number(constant);
    else if (constant != 0)
        text += (constant < 0 ? " - " : " + ") + number(std::fabs(constant));
    switch (constraint.relation()) {
    case Relation::lessThanOrEqual: text += " <= 0"; break;
    case Relation::equal: text += " == 0"; break;
    case Relation::greaterThanOrEqual: text += " >= 0"; break;
    }
    if (constraint.isRequired())
        text += " (required)";
    else if (constraint.belowStrength() != constraint.strength())
        text += " (strength " + number(constraint.strength()) + " above, " + number(constraint.belowStrength()) + " below)";
    else
        text += " (strength " + number(constraint.strength()) + ")";
    return text;
}

std::vector<double> Solver::optionalStrengths(const Constraint& constraint)
{
    if (constraint.isRequired())
        return {};
    if (constraint.belowStrength() == constraint.strength())
        return { constraint.strength() };
    return { constraint.strength(), constraint.belowStrength() };
}

Solver::Solver()
{
    newSymbol(Kind::invalid); // symbol 0 stands for "none"
}

Solver::~Solver() = default;

Symbol Solver::newSymbol(Kind kind)
{
    auto symbol = Symbol(m_kinds.size());
    m_kinds.push_back(kind);
    m_rows.emplace_back();
    m_columns.emplace_back();
    return symbol;
}

Symbol Solver::symbolFor(const Variable& variable)
{
    auto [it, added] = m_variables.try_emplace(variable.identity(), VariableRecord { variable, invalidSymbol });
    if (added)
        it->second.symbol = newSymbol(Kind::external);
    return it->second.symbol;
}

// ---- Tableau bookkeeping ----

const std::vector<Symbol>& Solver::column(Symbol symbol)
{
    // Drop the entries of rows that no longer hold the symbol, and repeats.
    auto& entries = m_columns[symbol];
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    std::erase_if(entries, [&](Symbol basic) { return !m_rows[basic] || m_rows[basic]->coefficientFor(symbol) == 0; });
    return entries;
}

std::vector<Symbol> Solver::rowsHolding(Symbol symbol)
{
    if (hasColumn(symbol))
        return column(symbol);
    std::vector<Symbol> holders;
    for (Symbol basic = 0; basic < m_rows.size(); ++basic) {
        if (m_rows[basic] && m_rows[basic]->coefficientFor(symbol) != 0)
            holders.push_back(basic);
    }
    return holders;
}

void Solver::insertRow(Symbol basic, Row&& row)
{
    for (auto& cell : row.cells()) {
        if (hasColumn(cell.symbol))
            m_columns[cell.symbol].push_back(basic);
    }
    m_rows[basic] = std::make_unique<Row>(std::move(row));
}

std::unique_ptr<Row> Solver::takeRow(Symbol basic)
{
    // The columns keep their entries for the row: stale, they are dropped when next read.
    return std::move(m_rows[basic]);
}

void Solver::substitute(Symbol symbol, const Row& row)
{
    // Every row holding the symbol gets the symbol replaced by `row`; the
    // symbol leaves them all, so its column empties.
    auto holders = rowsHolding(symbol);
    m_columns[symbol].clear();
    for (Symbol basic : holders) {
        Row& target = *m_rows[basic];
        double coefficient = target.remove(symbol);
        target.addRow(row, coefficient, m_scratch, [&](Symbol changed, bool entered) {
            if (entered && hasColumn(changed))
                m_columns[changed].push_back(basic);
        });
        if (isRestricted(basic) && target.constant() < 0)
            m_infeasible.push_back(basic);
    }
    auto noColumns = [](Symbol, bool) { };
    for (auto& level : m_levels) {
        if (double coefficient = level.remove(symbol); coefficient != 0)
            level.addRow(row, coefficient, m_scratch, noColumns);
    }
    if (m_artificial) {
        if (double coefficient = m_artificial->remove(symbol); coefficient != 0)
            m_artificial->addRow(row, coefficient, m_scratch, noColumns);
    }
}

void Solver::pivot(Symbol leaving, Symbol entering)
{
    auto row = takeRow(leaving);
    row->add(leaving, -1);
    row->solveFor(entering);
    substitute(entering, *row);
    insertRow(entering, std::move(*row));
}

// ---- Adding constraints ----

Row Solver::createRow(const Constraint& constraint, Tag& tag)
{
    auto& expression = constraint.expression();
    Row row(expression.constant());
    auto noColumns = [](Symbol, bool) { };
    for (auto& term : expression.terms()) {
        if (nearZero(term.coefficient))
            continue;
        Symbol symbol = symbolFor(term.variable);
        if (auto& basic = m_rows[symbol])
            row.addRow(*basic, term.coefficient, m_scratch, noColumns);
        else
            row.add(symbol, term.coefficient);
    }

    double strength = constraint.strength();
    switch (constraint.relation()) {
    case Relation::lessThanOrEqual:
    case Relation::greaterThanOrEqual: {
        // expression + slack == 0 (<=) or expression - slack == 0 (>=), slack >= 0.
        double coefficient = constraint.relation() == Relation::lessThanOrEqual ? 1.0 : -1.0;
        tag.marker = newSymbol(Kind::slack);
        tag.markerCoefficient = coefficient;
        row.add(tag.marker, coefficient);
        if (!constraint.isRequired()) {
            tag.other = newSymbol(Kind::error);
            tag.otherCoefficient = -coefficient;
            row.add(tag.other, -coefficient);
            levelFor(strength).add(tag.other, 1);
        }
        break;
    }
    case Relation::equal:
        if (!constraint.isRequired()) {
            // expression - plus + minus == 0: the error is split in its two signs.
            tag.marker = newSymbol(Kind::error);
            tag.other = newSymbol(Kind::error);
            tag.markerCoefficient = -1;
            tag.otherCoefficient = 1;
            row.add(tag.marker, -1);
            row.add(tag.other, 1);
            levelFor(strength).add(tag.marker, 1);
            levelFor(constraint.belowStrength()).add(tag.other, 1);
        } else {
            // The dummy is never given a value; it marks the constraint's row.
            tag.marker = newSymbol(Kind::dummy);
            tag.markerCoefficient = 1;
            row.add(tag.marker, 1);
        }
        break;
    }
    if (row.constant() < 0)
        row.negate();
    return row;
}

Symbol Solver::chooseSubject(const Row& row, const Tag& tag) const
{
    // Any unrestricted variable will do; one that no other row holds needs no
    // substitution at all.
    Symbol external = invalidSymbol;
    for (auto& cell : row.cells()) {
        if (m_kinds[cell.symbol] != Kind::external)
            continue;
        if (m_columns[cell.symbol].empty())
            return cell.symbol;
        if (external == invalidSymbol)
            external = cell.symbol;
    }
    if (external != invalidSymbol)
        return external;
    auto pivotable = [&](Symbol symbol) {
        auto kind = m_kinds[symbol];
        return (kind == Kind::slack || kind == Kind::error) && row.coefficientFor(symbol) < 0;
    };
    if (tag.marker != invalidSymbol && pivotable(tag.marker))
        return tag.marker;
    if (tag.other != invalidSymbol && pivotable(tag.other))
        return tag.other;
    return invalidSymbol;
}

bool Solver::allDummies(const Row& row) const
{
    return std::all_of(row.cells().begin(), row.cells().end(),
        [&](const Cell& cell) { return m_kinds[cell.symbol] == Kind::dummy; });
}

bool Solver::addWithArtificialVariable(Row& row, const Tag& tag)
{
    // Phase one: an artificial variable stands for the row's residual; the
    // constraint can be met exactly when minimising it reaches zero.
    Symbol artificial = newSymbol(Kind::slack);
    insertRow(artificial, Row(row));
    m_artificial = std::make_unique<Row>(row);
    auto status = optimize(std::span<Row>(m_artificial.get(), 1));
    bool satisfied = !status && nearZero(m_artificial->constant());
    m_artificial.reset();

    if (!satisfied) {
        // The constraint conflicts: its equation is the only one holding the
        // artificial variable, so eliminating that variable leaves the
        // tableau of the constraints that were there before.
        eliminateMarker(artificial);
        m_infeasible.clear();
        // Phase one moved the solution off the optimum: find it again.
        (void)optimize();
        return false;
    }

    if (m_rows[artificial]) {
        auto basic = takeRow(artificial);
        if (!basic->isConstant()) {
            // Pivot the artificial variable out of the basis, onto a slack or
            // error variable if there is one, else onto the constraint's own marker.
            Symbol entering = invalidSymbol;
            for (auto& cell : basic->cells()) {
                auto kind = m_kinds[cell.symbol];
                if (kind == Kind::slack || kind == Kind::error) {
                    entering = cell.symbol;
                    break;
                }
            }
            if (entering == invalidSymbol) {
                for (auto& cell : basic->cells()) {
                    if (m_kinds[cell.symbol] == Kind::external) {
                        entering = cell.symbol;
                        break;
                    }
                }
            }
            // Only dummies left: the constraint restates required equalities,
            // and its marker's row (of dummies alone) says so.
            if (entering == invalidSymbol && basic->coefficientFor(tag.marker) != 0)
                entering = tag.marker;
            // A row of other constraints' dummies alone restates them: nothing to keep.
            if (entering != invalidSymbol) {
                basic->add(artificial, -1);
                basic->solveFor(entering);
                substitute(entering, *basic);
                insertRow(entering, std::move(*basic));
            }
        }
    }
    // The artificial variable is zero from here on: drop it wherever it is left.
    auto holders = std::move(m_columns[artificial]);
    m_columns[artificial].clear();
    for (Symbol basic : holders) {
        if (m_rows[basic])
            m_rows[basic]->remove(artificial);
    }
    for (auto& level : m_levels)
        level.remove(artificial);
    return true;
}

SolverStatus Solver::addConstraint(const Constraint& constraint)
{
    if (m_constraints.count(constraint.identity()))
        return failure(SolverError::Kind::duplicateConstraint,
            "The constraint " + describe(constraint) + " is already in the solver");

    Tag tag;
    Row row = createRow(constraint, tag);
    Symbol subject = chooseSubject(row, tag);
    auto unsatisfiable = [&] {
        return failure(SolverError::Kind::unsatisfiableConstraint,
            "Unable to satisfy the required constraint " + describe(constraint)
                + ": it conflicts with the required constraints already in the solver; it was not added");
    };
    if (subject == invalidSymbol && allDummies(row)) {
        // The constraint restates required equations already present: fine
        // when it agrees with them, a conflict when it does not.
        if (!nearZero(row.constant()))
            return unsatisfiable();
        subject = tag.marker;
    }
    if (subject == invalidSymbol) {
        if (!addWithArtificialVariable(row, tag))
            return unsatisfiable();
    } else {
        row.solveFor(subject);
        substitute(subject, row);
        insertRow(subject, std::move(row));
    }
    m_constraints.emplace(constraint.identity(), ConstraintRecord { constraint, tag });
    for (double strength : optionalStrengths(constraint))
        ++m_levelUsers[std::size_t(existingLevel(strength) - m_levels.data())];
    return optimize();
}

// ---- Removing constraints ----

void Solver::removeMarkerEffects(Symbol marker, double strength)
{
    auto noColumns = [](Symbol, bool) { };
    Row* level = existingLevel(strength);
    if (!level)
        return;
    if (auto& row = m_rows[marker])
        level->addRow(*row, -1, m_scratch, noColumns);
    else
        level->add(marker, -1);
}

Symbol Solver::markerLeavingRow(Symbol marker)
{
    // A restated equality's row (dummies alone) first: the equality it
    // restates takes over, and no other row changes but by dummies. Then the
    // restricted row that stays feasible (smallest ratio), then an
    // unrestricted one.
    constexpr double infinity = std::numeric_limits<double>::infinity();
    double negativeRatio = infinity, positiveRatio = infinity;
    Symbol negative = invalidSymbol, positive = invalidSymbol, external = invalidSymbol, restated = invalidSymbol;
    for (Symbol basic : rowsHolding(marker)) {
        const Row& row = *m_rows[basic];
        if (m_kinds[basic] == Kind::dummy) {
            if (restated == invalidSymbol || basic < restated)
                restated = basic;
            continue;
        }
        double coefficient = row.coefficientFor(marker);
        if (!isRestricted(basic)) {
            if (external == invalidSymbol || basic < external)
                external = basic;
        } else if (coefficient < 0) {
            double ratio = -row.constant() / coefficient;
            if (ratio < negativeRatio || (ratio == negativeRatio && basic < negative)) {
                negativeRatio = ratio;
                negative = basic;
            }
        } else {
            double ratio = row.constant() / coefficient;
            if (ratio < positiveRatio || (ratio == positiveRatio && basic < positive)) {
                positiveRatio = ratio;
                positive = basic;
            }
        }
    }
    if (restated != invalidSymbol)
        return restated;
    if (negative != invalidSymbol)
        return negative;
    if (positive != invalidSymbol)
        return positive;
    return external;
}

void Solver::eliminateMarker(Symbol marker)
{
    if (m_rows[marker]) {
        takeRow(marker);
        return;
    }
    Symbol leaving = markerLeavingRow(marker);
    if (leaving == invalidSymbol)
        return; // the equation was redundant and never kept
    auto row = takeRow(leaving);
    row->add(leaving, -1);
    row->solveFor(marker);
    substitute(marker, *row);
}

SolverStatus Solver::removeConstraint(const Constraint& constraint)
{
    auto it = m_constraints.find(constraint.identity());
    if (it == m_constraints.end())
        return failure(SolverError::Kind::unknownConstraint,
            "The constraint " + describe(constraint) + " is not in the solver");
    Tag tag = it->second.tag;
    m_constraints.erase(it);

    if (m_kinds[tag.marker] == Kind::error)
        removeMarkerEffects(tag.marker, constraint.strength());
    if (tag.other != invalidSymbol && m_kinds[tag.other] == Kind::error)
        removeMarkerEffects(tag.other, constraint.belowStrength()); // an inequality's is its strength
    eliminateMarker(tag.marker);
    for (double strength : optionalStrengths(constraint))
        releaseLevel(strength);
    return optimize();
}

bool Solver::hasConstraint(const Constraint& constraint) const
{
    return m_constraints.count(constraint.identity()) != 0;
}

// ---- Simplex ----

Symbol Solver::leavingRowFor(Symbol entering)
{
    double best = std::numeric_limits<double>::infinity();
    Symbol leaving = invalidSymbol;
    for (Symbol basic : column(entering)) {
        if (!isRestricted(basic))
            continue;
        const Row& row = *m_rows[basic];
        double coefficient = row.coefficientFor(entering);
        if (coefficient >= 0)
            continue;
        double ratio = -row.constant() / coefficient;
        // Ties go to the lowest symbol, which keeps the choice (and the result) deterministic.
        if (ratio < best || (ratio == best && basic < leaving)) {
            best = ratio;
            leaving = basic;
        }
    }
    return leaving;
}

std::size_t Solver::columnLength(Symbol symbol) const
{
    // An estimate: the column may still hold stale entries.
    return m_columns[symbol].size();
}

Symbol Solver::enteringSymbol(std::span<const Row> objective, PivotRule rule) const
{
    // A symbol improves the objective when its first non-zero coefficient,
    // strongest level first, is negative. Of those improving the strongest
    // level that any improves, the one held by the fewest rows (the pivot
    // then substitutes into the fewest rows, and leaves the rows short);
    // with the lowest-symbol rule, the lowest of all (Bland's rule, which
    // cannot cycle).
    Symbol entering = invalidSymbol;
    for (std::size_t level = 0; level < objective.size(); ++level) {
        for (auto& cell : objective[level].cells()) {
            if (rule == PivotRule::lowestSymbol && entering != invalidSymbol && cell.symbol >= entering)
                break;
            if (cell.coefficient >= 0 || m_kinds[cell.symbol] == Kind::dummy)
                continue;
            bool strongerIndifferent = true;
            for (std::size_t stronger = 0; stronger < level && strongerIndifferent; ++stronger)
                strongerIndifferent = nearZero(objective[stronger].coefficientFor(cell.symbol));
            if (!strongerIndifferent)
                continue;
            if (rule == PivotRule::lowestSymbol) {
                entering = cell.symbol;
                break;
            }
            if (entering == invalidSymbol || columnLength(cell.symbol) < columnLength(entering))
                entering = cell.symbol;
        }
        if (rule == PivotRule::sparsestColumn && entering != invalidSymbol)
            break;
    }
    return entering;
}

SolverStatus Solver::optimize(std::span<Row> objective)
{
    // The sparsest-column rule can cycle through degenerate pivots (ones
    // that leave the solution where it is); after a run of them the lowest
    // symbol rule takes over until the solution moves. Each move improves
    // the objective, so no basis comes back and the loop ends.
    int degenerateRun = 0;
    while (true) {
        auto rule = degenerateRun < degeneratePivotsBeforeBlandsRule ? PivotRule::sparsestColumn : PivotRule::lowestSymbol;
        Symbol entering = enteringSymbol(objective, rule);
        if (entering == invalidSymbol)
            return std::nullopt;
        Symbol leaving = leavingRowFor(entering);
        if (leaving == invalidSymbol)
            return failure(SolverError::Kind::internalError, "The objective is unbounded");
        degenerateRun = nearZero(m_rows[leaving]->constant()) ? degenerateRun + 1 : 0;
        pivot(leaving, entering);
    }
}

Row& Solver::levelFor(double strength)
{
    auto it = std::lower_bound(m_levelStrengths.begin(), m_levelStrengths.end(), strength, std::greater<double>());
    auto index = std::size_t(it - m_levelStrengths.begin());
    if (it == m_levelStrengths.end() || *it != strength) {
        m_levelStrengths.insert(it, strength);
        m_levelUsers.insert(m_levelUsers.begin() + std::ptrdiff_t(index), 0);
        m_levels.insert(m_levels.begin() + std::ptrdiff_t(index), Row());
    }
    return m_levels[index];
}

Row* Solver::existingLevel(double strength)
{
    auto it = std::lower_bound(m_levelStrengths.begin(), m_levelStrengths.end(), strength, std::greater<double>());
    if (it == m_levelStrengths.end() || *it != strength)
        return nullptr;
    return &m_levels[std::size_t(it - m_levelStrengths.begin())];
}

void Solver::releaseLevel(double strength)
{
    Row* level = existingLevel(strength);
    if (!level)
        return;
    auto index = level - m_levels.data();
    if (--m_levelUsers[std::size_t(index)] != 0)
        return;
    // No constraint of this strength is left: its row holds nothing that matters.
    m_levels.erase(m_levels.begin() + index);
    m_levelStrengths.erase(m_levelStrengths.begin() + index);
    m_levelUsers.erase(m_levelUsers.begin() + index);
}

int Solver::compareRatios(std::span<const double> ratios, std::span<const double> others)
{
    // Two ratios that differ by less than the tableau tells coefficients
    // apart (relative to their size) are a tie: they come from coefficients
    // that went through different roundings, and a difference of one rounding
    // (1 against 0.99999999999999978) says nothing about the stronger level,
    // while the weaker level's ratios may differ by whole units. Ranking by
    // the rounding would pick a symbol whose pivot leaves the weaker level off
    // its optimum; ranking a tie by the weaker level keeps every level optimal
    // to within what the tableau keeps anyway.
    for (std::size_t level = 0; level < ratios.size(); ++level) {
        double a = ratios[level], b = others[level];
        double scale = std::max({ 1.0, std::fabs(a), std::fabs(b) });
        if (std::fabs(a - b) <= nearZeroTolerance * scale)
            continue;
        return a < b ? -1 : 1;
    }
    return 0;
}

Symbol Solver::dualEnteringSymbol(const Row& row, PivotRule rule) const
{
    // The smallest ratio of objective coefficient to row coefficient, the
    // ratios compared level by level (strongest first, see compareRatios).
    // Ties go to the symbol held by the fewest rows, or with the lowest-symbol
    // rule to the lowest symbol.
    std::vector<double> best, ratio(m_levels.size());
    Symbol entering = invalidSymbol;
    for (auto& cell : row.cells()) {
        if (m_kinds[cell.symbol] == Kind::dummy || cell.coefficient <= 0)
            continue;
        for (std::size_t level = 0; level < m_levels.size(); ++level)
            ratio[level] = m_levels[level].coefficientFor(cell.symbol) / cell.coefficient;
        int order = entering == invalidSymbol ? -1 : compareRatios(ratio, best);
        bool better = order < 0;
        if (order == 0 && rule == PivotRule::sparsestColumn)
            better = columnLength(cell.symbol) < columnLength(entering);
        if (better) {
            best = ratio;
            entering = cell.symbol;
        }
    }
    return entering;
}

bool Solver::isInfeasible(Symbol basic, const Row& row) const
{
    if (m_kinds[basic] == Kind::dummy)
        return !nearZero(row.constant()); // a restated equality holds exactly or not at all
    return isRestricted(basic) && row.constant() < 0 && !nearZero(row.constant());
}

void Solver::findInfeasibleRows()
{
    m_infeasible.clear();
    for (Symbol basic = 0; basic < m_rows.size(); ++basic) {
        if (m_rows[basic] && isInfeasible(basic, *m_rows[basic]))
            m_infeasible.push_back(basic);
    }
}

SolverStatus Solver::dualOptimize()
{
    // As optimize(): a run of pivots that leave the objective where it is
    // hands the ties to the lowest symbol until one moves it.
    int degenerateRun = 0;
    while (!m_infeasible.empty()) {
        Symbol leaving = m_infeasible.back();
        m_infeasible.pop_back();
        auto& row = m_rows[leaving];
        if (!row || !isInfeasible(leaving, *row))
            continue;
        auto rule = degenerateRun < degeneratePivotsBeforeBlandsRule ? PivotRule::sparsestColumn : PivotRule::lowestSymbol;
        Symbol entering = m_kinds[leaving] == Kind::dummy ? invalidSymbol : dualEnteringSymbol(*row, rule);
        if (entering == invalidSymbol) {
            m_infeasible.clear();
            return failure(SolverError::Kind::unsatisfiableConstraint, "No feasible solution");
        }
        bool objectiveMoves = std::any_of(m_levels.begin(), m_levels.end(),
            [&](const Row& level) { return !nearZero(level.coefficientFor(entering)); });
        degenerateRun = objectiveMoves ? 0 : degenerateRun + 1;
        pivot(leaving, entering);
    }
    return std::nullopt;
}

// ---- Constants and edit variables ----

void Solver::shiftConstant(const Tag& tag, double delta)
{
    // The marker (and the other error variable) appear in the constraint's
    // equation only, so a constant changed by delta is the old system with
    // the marker displaced by delta / coefficient: one basic row moves, or
    // every row that holds the marker as a parameter.
    auto moveBasic = [&](Symbol basic, double shift) {
        Row& row = *m_rows[basic];
        row.addToConstant(-shift);
        if (isInfeasible(basic, row))
            m_infeasible.push_back(basic);
    };
    if (m_rows[tag.marker]) {
        moveBasic(tag.marker, delta / tag.markerCoefficient);
        return;
    }
    if (tag.other != invalidSymbol && m_rows[tag.other]) {
        moveBasic(tag.other, delta / tag.otherCoefficient);
        return;
    }
    double shift = delta / tag.markerCoefficient;
    for (Symbol basic : rowsHolding(tag.marker)) {
        Row& row = *m_rows[basic];
        row.addToConstant(row.coefficientFor(tag.marker) * shift);
        if (isInfeasible(basic, row))
            m_infeasible.push_back(basic);
    }
}

SolverStatus Solver::setConstant(const Constraint& constraint, double constant)
{
    auto it = m_constraints.find(constraint.identity());
    if (it == m_constraints.end())
        return failure(SolverError::Kind::unknownConstraint,
            "The constraint " + describe(constraint) + " is not in the solver");
    auto& expression = constraint.m_data->expression;
    double old = expression.constant();
    double delta = constant - old;
    if (delta == 0)
        return std::nullopt;
    const Tag& tag = it->second.tag;
    expression.setConstant(constant);
    shiftConstant(tag, delta);
    if (auto status = dualOptimize()) {
        // Only required constraints can get here: put the old constant back.
        expression.setConstant(old);
        shiftConstant(tag, -delta);
        // The dual simplex stopped part way: any row may be left infeasible.
        findInfeasibleRows();
        // Back at the old constant, and at its optimum again (see below).
        if (dualOptimize() || optimize())
            return failure(SolverError::Kind::internalError, "The solver could not restore its solution");
        auto copy = constraint;
        copy.m_data = std::make_shared<Constraint::Data>(*constraint.m_data);
        copy.m_data->expression.setConstant(constant);
        return failure(SolverError::Kind::unsatisfiableConstraint,
            "Unable to satisfy the required constraint " + describe(copy)
                + ": the new constant conflicts with the other required constraints; the constant was not changed");
    }
    // The dual simplex keeps every level at its optimum only as far as its
    // pivots rank the levels' ratios right, and rounding can still mislead it
    // where compareRatios cannot tell (a weaker level left off its optimum,
    // the stronger ones optimal). One scan of the objective checks it and
    // pivots only when some level can still improve, so a change ends where
    // a fresh solve of the same constraints ends, as adding and removing do.
    return optimize();
}

SolverStatus Solver::addEditVariable(const Variable& variable, double strength)
{
    if (m_edits.count(variable.identity()))
        return failure(SolverError::Kind::duplicateEditVariable,
            "The variable " + variable.name() + " is already an edit variable");
    if (Strength::clip(strength) >= Strength::required)
        return failure(SolverError::Kind::requiredEditVariable,
            "An edit variable cannot be required (" + variable.name() + ")");
    Constraint constraint(Expression(variable), Relation::equal, strength);
    if (auto status = addConstraint(constraint))
        return status;
    m_edits.emplace(variable.identity(), constraint);
    return std::nullopt;
}

SolverStatus Solver::removeEditVariable(const Variable& variable)
{
    auto it = m_edits.find(variable.identity());
    if (it == m_edits.end())
        return failure(SolverError::Kind::unknownEditVariable, "The variable " + variable.name() + " is not an edit variable");
    auto constraint = it->second;
    m_edits.erase(it);
    return removeConstraint(constraint);
}

bool Solver::hasEditVariable(const Variable& variable) const
{
    return m_edits.count(variable.identity()) != 0;
}

SolverStatus Solver::suggestValue(const Variable& variable, double value)
{
    auto it = m_edits.find(variable.identity());
    if (it == m_edits.end())
        return failure(SolverError::Kind::unknownEditVariable, "The variable " + variable.name() + " is not an edit variable");
    // The edit constraint is `variable - value == 0`.
    return setConstant(it->second, -value);
}

// ---- Reading the solution ----

void Solver::updateVariables()
{
    for (auto& [identity, record] : m_variables) {
        auto& row = m_rows[record.symbol];
        record.variable.setValue(row ? row->constant() : 0);
    }
}

double Solver::valueOf(const Variable& variable) const
{
    auto it = m_variables.find(variable.identity());
    if (it == m_variables.end())
        return 0;
    auto& row = m_rows[it->second.symbol];
    return row ? row->constant() : 0;
}

} // namespace Cassowary
