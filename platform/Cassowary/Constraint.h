// Cassowary::Constraint: `expression relation 0` at a strength.
//
// Built from two expressions with ==, <= and >= (`left == right` means
// `left - right == 0`), given another strength with `Constraint(x == 10, Strength::weak)`.
// A constraint is a handle like Variable: copies are the same constraint, and
// a solver knows it by that identity. Its expression's constant is the one
// part that may change while the constraint is in a solver, and only through
// Solver::setConstant, which re-solves incrementally.
#pragma once

#include "Cassowary/Strength.h"
#include "Cassowary/Variable.h"

#include <memory>

namespace Cassowary {

enum class Relation { lessThanOrEqual, equal, greaterThanOrEqual };

class Constraint {
public:
    Constraint(Expression expression, Relation relation, double strength = Strength::required);
    // The same relation between the same terms at another strength: a new constraint.
    Constraint(const Constraint& other, double strength);
    // `expression == 0` held at one strength against going above zero and at
    // another against going below: a view's intrinsic size, held by content
    // hugging above it and compression resistance below. The same solution
    // as the pair `expression <= 0 (above)` and `expression >= 0 (below)`,
    // in one row with one error variable per side and no slack: the pair's
    // two slacks, both zero at the intrinsic size, let a re-solve walk
    // along a row of views through them at no cost. Both strengths must be
    // optional (below required).
    static Constraint twoSided(Expression expression, double aboveStrength, double belowStrength);

    const Expression& expression() const { return m_data->expression; }
    Relation relation() const { return m_data->relation; }
    double strength() const { return m_data->strength; }
    // The strength against the expression going below zero: strength()
    // itself but for a two-sided constraint.
    double belowStrength() const { return m_data->belowStrength; }
    bool isRequired() const { return m_data->strength >= Strength::required; }

    bool operator==(const Constraint& other) const { return m_data == other.m_data; }
    const void* identity() const { return m_data.get(); }

private:
    friend class Solver;
    struct Data {
        Expression expression;
        Relation relation;
        double strength;
        double belowStrength;
    };
    std::shared_ptr<Data> m_data;
};

Constraint operator==(const Expression&, const Expression&);
Constraint operator<=(const Expression&, const Expression&);
Constraint operator>=(const Expression&, const Expression&);
Constraint operator==(const Variable&, const Expression&);
Constraint operator<=(const Variable&, const Expression&);
Constraint operator>=(const Variable&, const Expression&);
// Two variables have their own ==: through the variable-and-expression one,
// C++20 also reads `x == y` with the operands swapped, and neither reading
// is better (clang refuses it as ambiguous).
Constraint operator==(const Variable&, const Variable&);

} // namespace Cassowary
