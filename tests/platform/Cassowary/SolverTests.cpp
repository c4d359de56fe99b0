#include "Cassowary/Solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <numeric>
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

// After a constant change every strength is at its optimum, not only the
// strongest: each case ends where its constraints say, worked out by hand.
TEST(CassowarySolver, AConstantChangeLeavesWeakerStrengthsAtTheirOptimum)
{
    struct Case {
        const char* name;
        std::function<void(Solver&, Variables&)> steps;
        std::map<std::string, double> expected;
    };
    const Case cases[] = {
        { "an edit's wish after a change that frees its variable",
            // At 999, x0 = 35 - 3·x1 for x1 in [0, 8] (the required bound
            // stops it at 8); the edit's wish x0 = 0 then asks for x1 = 8.
            [](Solver& s, Variables& v) {
                auto bound = Constraint(v["x0"] + 0.5 * v["x1"] - 17 <= 0, 999);
                add(s, bound);
                ASSERT_FALSE(s.setConstant(bound, 7));
                ASSERT_FALSE(s.addEditVariable(v["x0"], 500));
                add(s, v["x0"] + 2 * v["x1"] - 27 >= 0);
                add(s, Constraint(2 * v["x0"] + 6 * v["x1"] - 70 == 0, 999));
                ASSERT_FALSE(s.setConstant(bound, -35));
            },
            { { "x0", 11 }, { "x1", 8 } } },
        { "a refused root width leaves a row of views as it was",
            // Three views in a root 240 wide; the first is as wide as the
            // last's width allows (2·width0 - width2 == 33 at 750).
            [](Solver& s, Variables& v) {
                add(s, v["rootLeft"] == 0);
                auto rootWidth = v["rootWidth"] - 240 == 0;
                add(s, rootWidth);
                add(s, v["left0"] == v["rootLeft"] + 8);
                add(s, v["left1"] == v["left0"] + v["width0"] + 8);
                add(s, Constraint::twoSided(v["width1"] - 20, 250, 750));
                add(s, v["left2"] == v["left1"] + v["width1"] + 8);
                add(s, v["left2"] >= v["rootLeft"]);
                add(s, v["left2"] + v["width2"] <= v["rootLeft"] + v["rootWidth"]);
                add(s, Constraint::twoSided(v["width2"] - 40, 250, 750));
                add(s, v["width2"] >= 30);
                add(s, Constraint(2 * v["width0"] - v["width2"] == 33, 750));
                EXPECT_NEAR(s.valueOf(v["width0"]), 36.5, 1e-9);
                // A root width of -160 cannot hold.
                auto status = s.setConstant(rootWidth, 160);
                ASSERT_TRUE(status);
                EXPECT_EQ(status->kind, SolverError::Kind::unsatisfiableConstraint);
            },
            { { "rootWidth", 240 }, { "width0", 36.5 }, { "width1", 20 }, { "left2", 80.5 }, { "width2", 40 } } },
    };
    for (auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Solver solver;
        Variables variables;
        testCase.steps(solver, variables);
        for (auto& [name, value] : testCase.expected)
            EXPECT_NEAR(solver.valueOf(variables[name]), value, 1e-9) << name;
    }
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

// Random systems changed step by step must after every step be where a
// fresh solver given the constraints left ends: constraints added (some
// refused), two-sided ones, duplicates and multiples, removals, constant
// changes of optional and required constraints (some refused), edit
// variables added, suggested and removed. The fresh solver is given two-sided
// constraints as their pairs of inequalities and each edit as the equality it
// holds. Coefficients are as layouts have them (halves, multipliers, aspect
// ratios), so that ratios in the tableau round. Every variable has its own
// weakest wish, so the optimum is unique.
TEST(CassowarySolver, RandomIncrementalChangesMatchFreshSolves)
{
    std::mt19937 random(7);
    auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    auto pick = [&](const auto& values) { return values[std::size_t(uniform(0, int(std::size(values)) - 1))]; };
    const double strengths[] = { Strength::strong, Strength::medium, Strength::weak, 999, 750, 700, 500, 250 };
    const double coefficients[] = { 1, 1, 0.5, 1.5, 2, 3, 6 }; // 1 the most often, as in layouts
    enum Step { addOne, addTwoSided, addCopy, removeOne, setOptionalConstant, setRequiredConstant, addEdit, suggest, removeEdit, stepKinds };
    const char* stepNames[] = { "add", "add two-sided", "add a copy", "remove", "set an optional constant",
        "set a required constant", "add an edit variable", "suggest a value", "remove an edit variable" };
    std::array<int, stepKinds> taken {};
    const int systems = 300, steps = 60, count = 5;
    int refusals = 0, checks = 0;
    for (int system = 0; system < systems; ++system) {
        SCOPED_TRACE("system " + std::to_string(system));
        std::vector<Variable> x;
        std::vector<Constraint> constraints; // in the order added, those the solver holds
        struct Edit {
            Variable variable;
            double strength;
            double value;
        };
        std::vector<Edit> edits;
        Solver incremental;
        for (int i = 0; i < count; ++i) {
            x.emplace_back("x" + std::to_string(i));
            // Below every other strength, each its own.
            constraints.push_back(Constraint(x[std::size_t(i)] == uniform(-100, 100), 0.01 * (i + 1)));
            add(incremental, constraints.back());
        }
        auto randomExpression = [&] {
            Expression expression(-double(uniform(-100, 100)));
            std::vector<std::size_t> order(x.size());
            std::iota(order.begin(), order.end(), 0);
            std::shuffle(order.begin(), order.end(), random);
            for (int term = uniform(1, 3); term > 0; --term)
                expression += pick(coefficients) * (uniform(0, 1) ? 1.0 : -1.0) * x[order[std::size_t(term - 1)]];
            return expression;
        };
        // Held constraints (never the weakest wishes, which keep the optimum unique) that `wanted` picks.
        auto heldWhere = [&](auto&& wanted) {
            std::vector<std::size_t> found;
            for (std::size_t index = std::size_t(count); index < constraints.size(); ++index) {
                if (wanted(constraints[index]))
                    found.push_back(index);
            }
            return found;
        };
        auto tryAdd = [&](const Constraint& constraint) {
            if (incremental.addConstraint(constraint))
                ++refusals;
            else
                constraints.push_back(constraint);
        };
        for (int step = 0; step < steps; ++step) {
            auto kind = Step(uniform(0, stepKinds - 1));
            SCOPED_TRACE("step " + std::to_string(step) + ": " + stepNames[kind]);
            bool took = true;
            switch (kind) {
            case addOne: {
                auto relation = pick(std::array { Relation::equal, Relation::lessThanOrEqual, Relation::greaterThanOrEqual });
                tryAdd(Constraint(randomExpression(), relation, uniform(0, 1) ? Strength::required : pick(strengths)));
                break;
            }
            case addTwoSided:
                tryAdd(Constraint::twoSided(randomExpression(), pick(strengths), pick(strengths)));
                break;
            case addCopy:
                if (auto held = heldWhere([](auto&) { return true; }); !held.empty())
                    tryAdd(scaledCopy(constraints[pick(held)], pick(std::array { 1.0, 0.5, 2.0, -3.0 })));
                else
                    took = false;
                break;
            case removeOne:
                if (auto held = heldWhere([](auto&) { return true; }); !held.empty()) {
                    auto index = pick(held);
                    ASSERT_FALSE(incremental.removeConstraint(constraints[index]));
                    constraints.erase(constraints.begin() + std::ptrdiff_t(index));
                } else {
                    took = false;
                }
                break;
            case setOptionalConstant:
            case setRequiredConstant:
                if (auto held = heldWhere([&](auto& c) { return c.isRequired() == (kind == setRequiredConstant); }); !held.empty()) {
                    auto& constraint = constraints[pick(held)];
                    double old = constraint.expression().constant();
                    if (incremental.setConstant(constraint, double(uniform(-100, 100)))) {
                        ++refusals;
                        EXPECT_EQ(constraint.expression().constant(), old);
                    }
                } else {
                    took = false;
                }
                break;
            case addEdit: {
                auto& variable = x[std::size_t(uniform(0, count - 1))];
                if (incremental.hasEditVariable(variable)) {
                    took = false;
                    break;
                }
                double strength = pick(strengths);
                ASSERT_FALSE(incremental.addEditVariable(variable, strength));
                edits.push_back(Edit { variable, strength, 0 });
                break;
            }
            case suggest:
            case removeEdit:
                if (edits.empty()) {
                    took = false;
                    break;
                }
                {
                    auto index = std::size_t(uniform(0, int(edits.size()) - 1));
                    if (kind == suggest) {
                        edits[index].value = uniform(-100, 100);
                        ASSERT_FALSE(incremental.suggestValue(edits[index].variable, edits[index].value));
                    } else {
                        ASSERT_FALSE(incremental.removeEditVariable(edits[index].variable));
                        edits.erase(edits.begin() + std::ptrdiff_t(index));
                    }
                }
                break;
            case stepKinds:
                break;
            }
            if (took)
                ++taken[kind];

            Solver fresh;
            for (auto& constraint : constraints) {
                for (auto& plain : asPlainConstraints(constraint))
                    ASSERT_FALSE(fresh.addConstraint(plain)) << describe(plain);
            }
            for (auto& edit : edits)
                ASSERT_FALSE(fresh.addConstraint(Constraint(edit.variable == edit.value, edit.strength)));
            for (auto& variable : x) {
                double expected = fresh.valueOf(variable);
                ASSERT_NEAR(incremental.valueOf(variable), expected, 1e-6 * std::max(1.0, std::fabs(expected))) << variable.name();
            }
            ++checks;
        }
    }
    EXPECT_EQ(checks, systems * steps);
    EXPECT_GT(refusals, 100); // the runs do meet refusals
    for (int kind = 0; kind < stepKinds; ++kind)
        EXPECT_GT(taken[std::size_t(kind)], systems) << stepNames[kind]; // and every kind of step, often
}
