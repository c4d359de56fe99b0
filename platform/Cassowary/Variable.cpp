/*
 * Implements Variable construction and the Expression arithmetic. value() adds each term's
 * coefficient times its variable's current value to the constant. The compound operators append or
 * scale terms, and the free operators apply them to copies. Terms are never merged, so `x + x`
 * keeps two terms for x.
 */
#include "Cassowary/Variable.h"

namespace Cassowary {

// Each constructed Variable gets its own Data starting at 0, so only its copies share its
// identity.
Variable::Variable(std::string name)
    : m_data(std::make_shared<Data>(Data { std::move(name), 0 }))
{
}

double Expression::value() const
{
    // Reads the values last written into the variables; e.g. `2 * y - 10` with y = 7 gives -10 +
    // 14 = 4.
    double result = m_constant;
    for (auto& term : m_terms)
        result += term.coefficient * term.variable.value();
    return result;
}

Expression& Expression::operator+=(const Expression& other)
{
    // Repeated variables stay as separate terms.
    m_terms.insert(m_terms.end(), other.m_terms.begin(), other.m_terms.end());
    m_constant += other.m_constant;
    return *this;
}

Expression& Expression::operator-=(const Expression& other)
{
    m_terms.reserve(m_terms.size() + other.m_terms.size());
    // Each term is appended with its coefficient negated, so `x - x` holds two terms that sum to
    // zero.
    for (auto& term : other.m_terms)
        m_terms.push_back(Term { term.variable, -term.coefficient });
    m_constant -= other.m_constant;
    return *this;
}

Expression& Expression::operator*=(double factor)
{
    // A factor of 0 keeps every term, each with a zero coefficient.
    for (auto& term : m_terms)
        term.coefficient *= factor;
    m_constant *= factor;
    return *this;
}

// The left operand is taken by value, so the compound operator changes only that copy, which is
// returned.
Expression operator+(Expression left, const Expression& right) { return left += right; }
Expression operator-(Expression left, const Expression& right) { return left -= right; }
Expression operator-(Expression expression) { return expression *= -1; }
Expression operator*(Expression expression, double factor) { return expression *= factor; }
Expression operator*(double factor, Expression expression) { return expression *= factor; }
Expression operator*(const Variable& variable, double factor) { return Expression(Term { variable, factor }); }
Expression operator*(double factor, const Variable& variable) { return Expression(Term { variable, factor }); }
Expression operator+(const Variable& variable, const Expression& right) { return Expression(variable) += right; }
Expression operator-(const Variable& variable, const Expression& right) { return Expression(variable) -= right; }

} // namespace Cassowary
