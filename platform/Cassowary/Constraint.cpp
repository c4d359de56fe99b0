#include "Cassowary/Constraint.h"

namespace Cassowary {

Constraint::Constraint(Expression expression, Relation relation, double strength)
    : m_data(std::make_shared<Data>(Data { std::move(expression), relation, Strength::clip(strength) }))
{
}

Constraint::Constraint(const Constraint& other, double strength)
    : Constraint(other.expression(), other.relation(), strength)
{
}

Constraint operator==(const Expression& left, const Expression& right) { return { left - right, Relation::equal }; }
Constraint operator<=(const Expression& left, const Expression& right) { return { left - right, Relation::lessThanOrEqual }; }
Constraint operator>=(const Expression& left, const Expression& right) { return { left - right, Relation::greaterThanOrEqual }; }
Constraint operator==(const Variable& left, const Expression& right) { return Expression(left) == right; }
Constraint operator<=(const Variable& left, const Expression& right) { return Expression(left) <= right; }
Constraint operator>=(const Variable& left, const Expression& right) { return Expression(left) >= right; }
Constraint operator==(const Variable& left, const Variable& right) { return Expression(left) == Expression(right); }

} // namespace Cassowary
