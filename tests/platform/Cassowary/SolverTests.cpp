#include "Cassowary/Solver.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <random>

using namespace Cassowary;

namespace {

struct Variables {
    Variable operator[](const std::string& name)
    {
        auto it = all.find(name);
        if (it == all.end())
            it = all.emplace(name, Variable(name)).first;
        return it->second;
    }
    std::map<std::string, Variable> all;
};

void add(Solver& solver, const Constraint& constraint)
{
    auto status = solver.addConstraint(constraint);
    ASSERT_FALSE(status) << status->message;
}

struct SystemCase {
    const char* name;
    std::function<void(Solver&, Variables&)> build;
    std::map<std::string, double> expected;
};

} // namespace

TEST(CassowarySolver, SmallSystemsReachTheirKnownSolutions)
{
    const SystemCase cases[] = {
        { "one equality", [](Solver& s, Variables& v) { add(s, v["x"] == 10); }, { { "x", 10 } } },
        { "substitution through a basic variable",
            [](Solver& s, Variables& v) {
                add(s, v["x"] + v["y"] == 20);
                add(s, v["x"] == 5);
            },
            { { "x", 5 }, { "y", 15 } } },
        { "multiplier", [](Solver& s, Variables& v) {
              add(s, v["x"] == 2 * v["y"]);
              add(s, v["y"] == 3);
          }, { { "x", 6 }, { "y", 3 } } },
        { "edges of a box", [](Solver& s, Variables& v) {
              add(s, v["right"] == v["left"] + v["width"]);
              add(s, v["left"] == 10);
              add(s, v["width"] == 50);
          }, { { "right", 60 } } },
        { "lower bound beats a weak wish", [](Solver& s, Variables& v) {
              add(s, v["x"] >= 10);
              add(s, Constraint(v["x"] == 0, Strength::weak));
          }, { { "x", 10 } } },
        { "upper bound beats a strong wish", [](Solver& s, Variables& v) {
              add(s, v["x"] <= 10);
              add(s, Constraint(v["x"] == 20, Strength::strong));
          }, { { "x", 10 } } },
        { "optional inequality holds when it can", [](Solver& s, Variables& v) {
              add(s, Constraint(v["x"] >= 30, Strength::medium));
              add(s, Constraint(v["x"] == 0, Strength::weak));
          }, { { "x", 30 } } },
        { "midpoint between bounded ends", [](Solver& s, Variables& v) {
              add(s, v["m"] * 2 == v["l"] + v["r"]);
              add(s, v["l"] + 10 <= v["r"]);
              add(s, v["r"] <= 100);
              add(s, v["l"] >= -10);
              add(s, Constraint(v["m"] == 95, Strength::strong));
          }, { { "m", 95 }, { "r", 100 }, { "l", 90 } } },
        { "inequalities only (artificial start)", [](Solver& s, Variables& v) {
              add(s, v["x"] >= 5);
              add(s, v["x"] + v["y"] >= 20);
              add(s, v["y"] <= 12);
              add(s, Constraint(v["x"] == 0, Strength::medium));
              add(s, Constraint(v["y"] == 0, Strength::weak));
          }, { { "x", 8 }, { "y", 12 } } },
        { "redundant equality agrees", [](Solver& s, Variables& v) {
              add(s, v["x"] == v["y"] + 5);
              add(s, v["y"] == 1);
              add(s, v["x"] - v["y"] == 5);
          }, { { "x", 6 }, { "y", 1 } } },
    };
    for (auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Solver solver;
        Variables variables;
        testCase.build(solver, variables);
        solver.updateVariables();
        for (auto& [name, value] : testCase.expected)
            EXPECT_NEAR(variables[name].value(), value, 1e-9) << name;
    }
}

TEST(CassowarySolver, ConflictingRequiredConstraintIsRefusedWithAMessageAndChangesNothing)
{
    Solver solver;
    Variable x("x"), y("y");
    add(solver, x == 10);
    add(solver, y == x + 1);

    auto equality = x == 20;
    auto status = solver.addConstraint(equality);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->kind, SolverError::Kind::unsatisfiableConstraint);
    EXPECT_EQ(status->message,
        "Unable to satisfy the required constraint x - 20 == 0 (required): it conflicts with the required "
        "constraints already in the solver; it was not added");
    EXPECT_FALSE(solver.hasConstraint(equality));

    // A conflict found only by the artificial-variable phase leaves the tableau as it was too.
    auto below = x <= 5;
    status = solver.addConstraint(below);
    ASSERT_TRUE(status);
    EXPECT_NE(status->message.find("x - 5 <= 0 (required)"), std::string::npos);

    solver.updateVariables();
    EXPECT_DOUBLE_EQ(x.value(), 10);
    EXPECT_DOUBLE_EQ(y.value(), 11);
    EXPECT_EQ(solver.constraintCount(), 2u);

    // The solver goes on working, and the refused constraint can be added once it fits.
    add(solver, x <= 15);
}

TEST(CassowarySolver, RefusedConstraintCanBeAddedAfterTheConflictIsRemoved)
{
    Solver solver;
    Variable x("x");
    auto ten = x == 10;
    add(solver, ten);
    auto atMostFive = x <= 5;
    ASSERT_TRUE(solver.addConstraint(atMostFive));
    ASSERT_FALSE(solver.removeConstraint(ten));
    add(solver, atMostFive);
    add(solver, Constraint(x == 0, Strength::weak));
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(x.value(), 0);
    add(solver, x >= 3);
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(x.value(), 3);
}

TEST(CassowarySolver, OptionalConstraintsGiveWayInPriorityOrder)
{
    Solver solver;
    Variable x("x");
    auto weak = Constraint(x == 10, Strength::weak);
    auto medium = Constraint(x == 20, Strength::medium);
    auto strong = Constraint(x == 30, Strength::strong);
    for (auto& constraint : { weak, medium, strong })
        add(solver, constraint);
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(x.value(), 30);
    ASSERT_FALSE(solver.removeConstraint(strong));
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(x.value(), 20);
    ASSERT_FALSE(solver.removeConstraint(medium));
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(x.value(), 10);

    // A weaker preference is outweighed even when many of them pull together.
    Solver crowd;
    Variable width("width");
    add(crowd, Constraint(width <= 100, Strength::strong));
    for (int i = 0; i < 50; ++i)
        add(crowd, Constraint(width == 300, Strength::medium));
    crowd.updateVariables();
    EXPECT_DOUBLE_EQ(width.value(), 100);
}

TEST(CassowarySolver, MisuseIsReportedNotFatal)
{
    Solver solver;
    Variable x("x");
    auto constraint = x == 1;
    add(solver, constraint);
    auto duplicate = solver.addConstraint(constraint);
    ASSERT_TRUE(duplicate);
    EXPECT_EQ(duplicate->kind, SolverError::Kind::duplicateConstraint);
    auto unknown = solver.removeConstraint(x == 1);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->kind, SolverError::Kind::unknownConstraint);
    EXPECT_EQ(solver.addEditVariable(x, Strength::required)->kind, SolverError::Kind::requiredEditVariable);
    EXPECT_EQ(solver.suggestValue(x, 3)->kind, SolverError::Kind::unknownEditVariable);
    ASSERT_FALSE(solver.addEditVariable(x, Strength::strong));
    EXPECT_EQ(solver.addEditVariable(x, Strength::strong)->kind, SolverError::Kind::duplicateEditVariable);
}

TEST(CassowarySolver, EditVariablesFollowSuggestionsWithinRequiredBounds)
{
    Solver solver;
    Variable x("x"), y("y");
    add(solver, x + y == 100);
    add(solver, y >= 40);
    ASSERT_FALSE(solver.addEditVariable(x, Strength::strong));
    for (auto [suggested, expectedX, expectedY] : { std::tuple { 30.0, 30.0, 70.0 }, { 80.0, 60.0, 40.0 }, { 10.0, 10.0, 90.0 } }) {
        ASSERT_FALSE(solver.suggestValue(x, suggested));
        solver.updateVariables();
        EXPECT_DOUBLE_EQ(x.value(), expectedX) << suggested;
        EXPECT_DOUBLE_EQ(y.value(), expectedY) << suggested;
    }
    ASSERT_FALSE(solver.removeEditVariable(x));
    EXPECT_FALSE(solver.hasEditVariable(x));
}

TEST(CassowarySolver, ChangingARequiredConstantThatConflictsIsRefusedAndKeepsTheOldConstant)
{
    Solver solver;
    Variable x("x"), y("y");
    auto position = x == 10;
    add(solver, position);
    add(solver, x >= 0);
    add(solver, y == x + 5);
    ASSERT_FALSE(solver.setConstant(position, -20)); // x - 20 == 0
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(y.value(), 25);

    auto status = solver.setConstant(position, 5); // x == -5 breaks x >= 0
    ASSERT_TRUE(status);
    EXPECT_EQ(status->kind, SolverError::Kind::unsatisfiableConstraint);
    EXPECT_NE(status->message.find("x + 5 == 0 (required)"), std::string::npos) << status->message;
    EXPECT_DOUBLE_EQ(position.expression().constant(), -20);
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(x.value(), 20);
    EXPECT_DOUBLE_EQ(y.value(), 25);
}

// The incremental paths (constant changes, removals) must end where a solver
// built from scratch with the final constraints ends.
TEST(CassowarySolver, IncrementalChangesMatchAFreshSolveOnRandomLayouts)
{
    std::mt19937 random(20261214);
    std::uniform_real_distribution<double> constant(-50, 50);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const int count = 6;
        std::vector<Variable> left, width;
        std::vector<Constraint> constraints;
        for (int i = 0; i < count; ++i) {
            left.emplace_back("left" + std::to_string(i));
            width.emplace_back("width" + std::to_string(i));
        }
        constraints.push_back(left[0] == constant(random));
        for (int i = 0; i < count; ++i) {
            constraints.push_back(width[i] >= 10);
            // Distinct strengths keep the optimum unique (equal ones could trade widths).
            constraints.push_back(Constraint(width[i] == 40 + constant(random), Strength::create(0, i + 1, 0)));
            constraints.push_back(Constraint(width[i] <= 60, Strength::strong));
            if (i > 0)
                constraints.push_back(left[i] == left[i - 1] + width[i - 1] + 8);
        }
        constraints.push_back(Constraint(left[count - 1] + width[count - 1] <= 250 + constant(random), Strength::strong));

        Solver incremental;
        for (auto& constraint : constraints)
            add(incremental, constraint);
        // Change a few constants, and take one optional constraint out.
        for (int change = 0; change < 5; ++change) {
            auto& constraint = constraints[std::uniform_int_distribution<std::size_t>(0, constraints.size() - 1)(random)];
            double value = constraint.expression().constant() + constant(random) / 5;
            if (constraint.relation() == Relation::greaterThanOrEqual && constraint.isRequired())
                continue; // keep the minimum widths satisfiable
            ASSERT_FALSE(incremental.setConstant(constraint, value));
        }
        auto removed = constraints[3];
        ASSERT_FALSE(incremental.removeConstraint(removed));
        constraints.erase(constraints.begin() + 3);

        Solver fresh;
        for (auto& constraint : constraints)
            add(fresh, Constraint(constraint, constraint.strength()));
        for (int i = 0; i < count; ++i) {
            EXPECT_NEAR(incremental.valueOf(left[i]), fresh.valueOf(left[i]), 1e-6) << i;
            EXPECT_NEAR(incremental.valueOf(width[i]), fresh.valueOf(width[i]), 1e-6) << i;
        }
    }
}

// Each case: the solver's answer after the steps, against what the
// constraints left in it say.
TEST(CassowarySolver, RefusalsDuplicatesAndPrioritiesEndAtTheRemainingConstraintsOptimum)
{
    struct Case {
        const char* name;
        std::function<void(Solver&, Variable&)> steps;
        double expected;
    };
    const Case cases[] = {
        { "a refused bound leaves the optimum of the rest",
            [](Solver& s, Variable& x) {
                add(s, x >= 0);
                add(s, x <= 100);
                add(s, Constraint(x == 50, Strength::weak));
                EXPECT_TRUE(s.addConstraint(x >= 200));
            },
            50 },
        { "a refused equality leaves the optimum of the rest",
            [](Solver& s, Variable& x) {
                add(s, x <= 100);
                add(s, Constraint(x == 30, Strength::medium));
                add(s, Constraint(x == 70, Strength::weak));
                EXPECT_TRUE(s.addConstraint(x >= 150));
                EXPECT_TRUE(s.addConstraint(x == 120));
            },
            30 },
        { "removing one of two equal equalities keeps the other",
            [](Solver& s, Variable& x) {
                add(s, x <= 1000);
                add(s, Constraint(x <= 80, Strength::create(0, 250, 0)));
                add(s, Constraint(x >= 80, Strength::create(0, 750, 0)));
                auto first = x == 200;
                add(s, first);
                add(s, x == 200);
                ASSERT_FALSE(s.removeConstraint(first));
            },
            200 },
        { "removing the second of two equal equalities keeps the first",
            [](Solver& s, Variable& x) {
                add(s, Constraint(x >= 80, Strength::strong));
                add(s, Constraint(x == 80, Strength::weak));
                add(s, x == 200);
                auto second = x == 200;
                add(s, second);
                ASSERT_FALSE(s.removeConstraint(second));
            },
            200 },
        { "a constant change on a redundant copy conflicts with the original",
            [](Solver& s, Variable& x) {
                add(s, Constraint(x == 80, Strength::weak));
                add(s, x == 100);
                auto copy = x == 100;
                add(s, copy);
                auto status = s.setConstant(copy, -120);
                ASSERT_TRUE(status);
                EXPECT_EQ(status->kind, SolverError::Kind::unsatisfiableConstraint);
                EXPECT_EQ(copy.expression().constant(), -100);
            },
            100 },
        { "a constant change on the original conflicts with its copy",
            [](Solver& s, Variable& x) {
                auto original = x == 100;
                add(s, original);
                add(s, x == 100);
                EXPECT_TRUE(s.setConstant(original, -60));
            },
            100 },
        { "a redundant copy follows once the original has gone",
            [](Solver& s, Variable& x) {
                auto original = x == 100;
                add(s, original);
                auto copy = x == 100;
                add(s, copy);
                ASSERT_FALSE(s.removeConstraint(original));
                ASSERT_FALSE(s.setConstant(copy, -120));
            },
            120 },
        { "a higher strength is not outweighed by two lower ones",
            [](Solver& s, Variable& x) {
                add(s, Constraint(x == 100, 750));
                add(s, Constraint(x == 50, 700));
                add(s, Constraint(x <= 50, 700));
            },
            100 },
        { "nor by many lower ones",
            [](Solver& s, Variable& x) {
                add(s, Constraint(x >= 10, 2));
                for (int i = 0; i < 100; ++i)
                    add(s, Constraint(x <= 0, 1));
            },
            10 },
    };
    for (auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Solver solver;
        Variable x("x");
        testCase.steps(solver, x);
        EXPECT_NEAR(solver.valueOf(x), testCase.expected, 1e-9);
    }

    // A redundant equality implied by two others.
    Solver solver;
    Variable x("x"), y("y");
    auto link = x == y + 5;
    add(solver, link);
    add(solver, y == 1);
    auto implied = x - y == 5;
    add(solver, implied);
    EXPECT_TRUE(solver.setConstant(implied, -7));
    ASSERT_FALSE(solver.removeConstraint(link));
    EXPECT_NEAR(solver.valueOf(x), 6, 1e-9);
    ASSERT_FALSE(solver.setConstant(implied, -7));
    EXPECT_NEAR(solver.valueOf(x), 8, 1e-9);
}

namespace {

// The constraint again, scaled, with its strengths (both of a two-sided one).
Constraint scaledCopy(const Constraint& constraint, double scale)
{
    if (constraint.belowStrength() != constraint.strength())
        return Constraint::twoSided(constraint.expression() * scale, constraint.strength(), constraint.belowStrength());
    return Constraint(constraint.expression() * scale, constraint.relation(), constraint.strength());
}

// What a fresh solver is given for the constraint: a two-sided one as the
// pair of inequalities it stands for.
std::vector<Constraint> asPlainConstraints(const Constraint& constraint)
{
    if (constraint.belowStrength() == constraint.strength())
        return { Constraint(constraint, constraint.strength()) };
    return { Constraint(constraint.expression(), Relation::lessThanOrEqual, constraint.strength()),
        Constraint(constraint.expression(), Relation::greaterThanOrEqual, constraint.belowStrength()) };
}

} // namespace

// Random systems changed step by step (constraints added, some refused,
// duplicated, removed, constants changed) must after every step be where a
// fresh solver given the constraints left ends, two-sided ones given to it as
// their pairs of inequalities. Every variable has its own weakest wish, so
// the optimum is unique.
TEST(CassowarySolver, RandomIncrementalChangesMatchFreshSolves)
{
    std::mt19937 random(7);
    auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const double strengths[] = { Strength::strong, Strength::medium, Strength::weak, 750, 700, 250 };
    int refusals = 0, checks = 0;
    for (int system = 0; system < 200; ++system) {
        SCOPED_TRACE("system " + std::to_string(system));
        const int count = 4;
        std::vector<Variable> x;
        std::vector<Constraint> constraints; // in the order added, those the solver holds
        Solver incremental;
        for (int i = 0; i < count; ++i) {
            x.emplace_back("x" + std::to_string(i));
            // Below every other strength, each its own.
            constraints.push_back(Constraint(x[i] == uniform(-20, 20), 0.01 * (i + 1)));
            add(incremental, constraints.back());
        }
        auto randomConstraint = [&]() -> Constraint {
            auto a = x[std::size_t(uniform(0, count - 1))], b = x[std::size_t(uniform(0, count - 1))];
            Expression expression = uniform(0, 2) == 0 ? Expression(a) : a - b;
            double c = uniform(-30, 30);
            auto relation = std::array { Relation::equal, Relation::lessThanOrEqual, Relation::greaterThanOrEqual }[std::size_t(uniform(0, 2))];
            if (uniform(0, 4) == 0)
                return Constraint::twoSided(expression - c, strengths[uniform(0, 5)], strengths[uniform(0, 5)]);
            double strength = uniform(0, 1) == 0 ? Strength::required : strengths[uniform(0, 5)];
            return Constraint(expression - c, relation, strength);
        };
        for (int step = 0; step < 25; ++step) {
            int action = uniform(0, 9);
            if (action < 5) {
                auto constraint = randomConstraint();
                if (incremental.addConstraint(constraint))
                    ++refusals;
                else
                    constraints.push_back(constraint);
            } else if (action < 7 && constraints.size() > std::size_t(count)) {
                // A duplicate (or a multiple) of a constraint already there.
                auto& original = constraints[std::size_t(uniform(count, int(constraints.size()) - 1))];
                auto copy = scaledCopy(original, double(uniform(1, 2)));
                if (incremental.addConstraint(copy))
                    ++refusals;
                else
                    constraints.push_back(copy);
            } else if (action < 8 && constraints.size() > std::size_t(count)) {
                auto index = std::size_t(uniform(count, int(constraints.size()) - 1));
                ASSERT_FALSE(incremental.removeConstraint(constraints[index]));
                constraints.erase(constraints.begin() + std::ptrdiff_t(index));
            } else if (constraints.size() > std::size_t(count)) {
                // (The weakest wishes stay as they are: they keep the optimum unique.)
                auto& constraint = constraints[std::size_t(uniform(count, int(constraints.size()) - 1))];
                double old = constraint.expression().constant();
                if (incremental.setConstant(constraint, double(uniform(-30, 30)))) {
                    ++refusals;
                    EXPECT_EQ(constraint.expression().constant(), old);
                }
            }
            Solver fresh;
            for (auto& constraint : constraints) {
                for (auto& plain : asPlainConstraints(constraint))
                    ASSERT_FALSE(fresh.addConstraint(plain)) << describe(plain);
            }
            for (int i = 0; i < count; ++i)
                ASSERT_NEAR(incremental.valueOf(x[std::size_t(i)]), fresh.valueOf(x[std::size_t(i)]), 1e-6) << "step " << step << ", x" << i;
            ++checks;
        }
    }
    EXPECT_GT(refusals, 250); // the runs do meet refusals
    EXPECT_EQ(checks, 200 * 25);
}
