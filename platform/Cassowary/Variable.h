// Cassowary::Variable, Term and Expression: the linear expressions that
// constraints are made of.
//
// A Variable is a handle: copies name the same unknown, and the solver writes
// its value there (Solver::updateVariables). Expressions are built with the
// usual operators (`x + 2 * y - 10`) and are plain values. Not thread-safe:
// a variable belongs to the thread of the solver that uses it.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Cassowary {

class Variable {
public:
    explicit Variable(std::string name = {});

    const std::string& name() const { return m_data->name; }
    double value() const { return m_data->value; }
    void setValue(double value) { m_data->value = value; }

    // Identity: two handles with the same identity name the same unknown.
    // (`==` between variables makes a constraint, see Constraint.h.)
    const void* identity() const { return m_data.get(); }

private:
    struct Data {
        std::string name;
        double value { 0 };
    };
    std::shared_ptr<Data> m_data;
};

struct Term {
    Variable variable;
    double coefficient { 1 };
};

class Expression {
public:
    Expression(double constant = 0) : m_constant(constant) { }
    Expression(const Variable& variable) : m_terms { Term { variable, 1 } } { }
    Expression(Term term) : m_terms { std::move(term) } { }
    Expression(std::vector<Term> terms, double constant) : m_terms(std::move(terms)), m_constant(constant) { }

    const std::vector<Term>& terms() const { return m_terms; }
    double constant() const { return m_constant; }
    void setConstant(double constant) { m_constant = constant; }
    // The expression's value with the variables' current values.
    double value() const;

    Expression& operator+=(const Expression&);
    Expression& operator-=(const Expression&);
    Expression& operator*=(double);

private:
    std::vector<Term> m_terms;
    double m_constant { 0 };
};

Expression operator+(Expression, const Expression&);
Expression operator-(Expression, const Expression&);
Expression operator-(Expression);
Expression operator*(Expression, double);
Expression operator*(double, Expression);
Expression operator*(const Variable&, double);
Expression operator*(double, const Variable&);
Expression operator+(const Variable&, const Expression&);
Expression operator-(const Variable&, const Expression&);

} // namespace Cassowary
