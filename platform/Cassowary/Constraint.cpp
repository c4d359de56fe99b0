/*
 * Builds constraints as handles to a shared Data: each constructor call makes a fresh Data and so
 * a new identity, while copies of a Constraint share it. The comparison operators move everything
 * to the left side, so `x <= y + 5` is stored as `x - y - 5 <= 0`.
 */
#include "Cassowary/Constraint.h"

#include <algorithm>
#include <cmath>

namespace Cassowary {

// One strength serves both sides: belowStrength equals strength after Strength::clip, which
// describe and Solver::optionalStrengths read as a one-sided constraint.
Constraint::Constraint(Expression expression, Relation relation, double strength)
    : m_data(std::make_shared<Data>(Data { std::move(expression), relation, Strength::clip(strength), Strength::clip(strength) }))
{
}

Constraint Constraint::twoSided(Expression expression, double aboveStrength, double belowStrength)
{
    // Kept optional on both sides: a required side would be an inequality.
    const double strongestOptional = std::nextafter(Strength::required, 0.0);
    Constraint constraint(std::move(expression), Relation::equal, std::min(Strength::clip(aboveStrength), strongestOptional));
    constraint.m_data->belowStrength = std::min(Strength::clip(belowStrength), strongestOptional);
    return constraint;
}

// Delegating makes a new Data, so the result has its own identity and a solver holding `other`
// does not know it.
Constraint::Constraint(const Constraint& other, double strength)
    : Constraint(other.expression(), other.relation(), strength)
{
}

Constraint operator==(const Expression& left, const Expression& right) { return { left - right, Relation::equal }; }
Constraint operator<=(const Expression& left, const Expression& right) { return { left - right, Relation::lessThanOrEqual }; }
Constraint operator>=(const Expression& left, const Expression& right) { return { left - right, Relation::greaterThanOrEqual }; }
// A Variable operand is wrapped as a one-term Expression and goes through the expression
// overloads.
Constraint operator==(const Variable& left, const Expression& right) { return Expression(left) == right; }
Constraint operator<=(const Variable& left, const Expression& right) { return Expression(left) <= right; }
Constraint operator>=(const Variable& left, const Expression& right) { return Expression(left) >= right; }
Constraint operator==(const Variable& left, const Variable& right) { return Expression(left) == Expression(right); }

} // namespace Cassowary
