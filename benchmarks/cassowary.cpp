// The layout solver against Debian's Cassowary solver (python3-kiwisolver).
//
// A chain of 1,000 views, each pinned to the previous one and given a width
// and a height (four variables and four required constraints per view), is
// built and solved by our solver here and by kiwisolver in
// kiwisolver_chain.py, run once under /usr/bin/python3; its timings are shown
// as manual-time rows of the same run. Goals: build+solve at most 1.0x
// kiwisolver; re-solving after one constant changes at most 1/20 of a full
// build+solve. Memory per constraint is counted by a global allocation counter
// (every byte the solver, its constraints and variables hold).
//
// A row of 1,000 views laid out as a screen would (StretchRow below) is built
// and re-solved after changes of the root width, side by side. Goal: a
// re-solve at most 0.5x the fresh build and solve, also when the root is
// squeezed below the views' intrinsic widths. That case needs both the
// two-sided intrinsic size (with the inequality pair, the dual simplex walks
// the row view by view through the pair's zero-cost slacks) and the
// sparsest-column pivot rule (with the lowest symbol, each of its few
// pivots substitutes a row as long as the row of views into most rows).
#include "Cassowary/Solver.h"
#include "Foundation/Codable.h"

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

std::atomic<long long> liveBytes { 0 };

} // namespace

// Counting allocator: each block carries its size in front.
void* operator new(std::size_t size)
{
    auto* block = static_cast<std::size_t*>(std::malloc(size + 16));
    if (!block)
        throw std::bad_alloc();
    *block = size;
    liveBytes += static_cast<long long>(size);
    return reinterpret_cast<char*>(block) + 16;
}
void operator delete(void* pointer) noexcept
{
    if (!pointer)
        return;
    auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(pointer) - 16);
    liveBytes -= static_cast<long long>(*block);
    std::free(block);
}
void operator delete(void* pointer, std::size_t) noexcept { operator delete(pointer); }

namespace {

using namespace Cassowary;

constexpr int chainLength = 1000;

struct Chain {
    std::unique_ptr<Solver> solver = std::make_unique<Solver>();
    std::vector<Variable> variables;
    std::vector<Constraint> constraints;
};

Chain buildChain(int views)
{
    Chain chain;
    chain.variables.reserve(std::size_t(views) * 4);
    chain.constraints.reserve(std::size_t(views) * 4);
    auto add = [&](Constraint constraint) {
        if (auto status = chain.solver->addConstraint(constraint)) {
            std::fprintf(stderr, "%s\n", status->message.c_str());
            std::abort();
        }
        chain.constraints.push_back(std::move(constraint));
    };
    for (int i = 0; i < views; ++i) {
        auto index = std::to_string(i);
        Variable left("left" + index), top("top" + index), width("width" + index), height("height" + index);
        if (i == 0) {
            add(left == 0);
            add(top == 0);
        } else {
            auto& previous = chain.variables;
            auto base = previous.size() - 4;
            add(left == previous[base] + previous[base + 2] + 8);
            add(top == previous[base + 1]);
        }
        add(width == 40);
        add(height == 30);
        for (auto& variable : { left, top, width, height })
            chain.variables.push_back(variable);
    }
    chain.solver->updateVariables();
    return chain;
}

struct KiwiTimes {
    double buildSolveSeconds { 0 };
    double resolveSeconds { 0 };
    double rowBuildSolveSeconds { 0 };
    double rowSqueezeSeconds { 0 };
    std::string version;
    std::string failure;
};

const KiwiTimes& kiwiTimes()
{
    static const KiwiTimes times = [] {
        KiwiTimes result;
        std::string command = std::string("/usr/bin/python3 ") + QUILLSCOPE_BENCHMARKS_DIR + "/kiwisolver_chain.py "
            + std::to_string(chainLength) + " 5";
        FILE* pipe = popen(command.c_str(), "r");
        std::string output;
        if (pipe) {
            std::array<char, 512> buffer {};
            while (std::fgets(buffer.data(), int(buffer.size()), pipe))
                output += buffer.data();
            if (pclose(pipe) != 0)
                result.failure = "kiwisolver_chain.py failed (is python3-kiwisolver installed?)";
        } else {
            result.failure = "cannot run /usr/bin/python3";
        }
        if (result.failure.empty()) {
            auto json = nlohmann::json::parse(output, nullptr, false);
            if (json.is_discarded()) {
                result.failure = "kiwisolver_chain.py printed no JSON";
            } else {
                result.buildSolveSeconds = json.value("build_solve_ns", 0.0) / 1e9;
                result.resolveSeconds = json.value("resolve_ns", 0.0) / 1e9;
                result.rowBuildSolveSeconds = json.value("row_build_solve_ns", 0.0) / 1e9;
                result.rowSqueezeSeconds = json.value("row_squeeze_ns", 0.0) / 1e9;
                result.version = json.value("kiwisolver", std::string());
            }
        }
        return result;
    }();
    return times;
}

void BM_ChainBuildAndSolve_Ours(benchmark::State& state)
{
    long long before = liveBytes;
    long long bytes = 0;
    for (auto _ : state) {
        auto chain = buildChain(chainLength);
        bytes = liveBytes - before;
        benchmark::DoNotOptimize(chain.variables.back().value());
    }
    auto constraints = double(chainLength) * 4;
    state.counters["constraints"] = constraints;
    state.counters["bytes_per_constraint"] = double(bytes) / constraints;
}

// A kiwisolver time as a manual-time row: one of KiwiTimes' seconds.
void BM_Kiwisolver(benchmark::State& state, double KiwiTimes::*seconds, const char* label)
{
    auto& kiwi = kiwiTimes();
    if (!kiwi.failure.empty()) {
        state.SkipWithError(kiwi.failure.c_str());
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(kiwi.*seconds);
    state.SetLabel("kiwisolver " + kiwi.version + " from Python" + label);
}

void BM_ResolveAfterOneConstantChange_Ours(benchmark::State& state)
{
    auto chain = buildChain(chainLength);
    auto first = chain.constraints.front();   // left0 == 0
    int step = 0;
    for (auto _ : state) {
        if (auto status = chain.solver->setConstant(first, -double(++step % 7 + 1))) {
            state.SkipWithError(status->message.c_str());
            return;
        }
        chain.solver->updateVariables();
        benchmark::DoNotOptimize(chain.variables.back().value());
    }
    state.SetLabel("the first view's left constant; every view moves");
}

// A row of views as a screen lays them out: each view after the previous one,
// its intrinsic width held by hugging (priority 250) and compression
// resistance (750), inside the root's bounds (required inequalities), and the
// last one stretched to the root's right edge at priority 500, so that one
// view grows to fill the row. Strengths are the layout engine's (the
// priorities themselves), and so is the intrinsic width: one two-sided
// constraint. The pair of inequalities it replaced (which the engine still
// uses when hugging or resistance is required) is measured beside it. One
// change: the root's width.
enum class IntrinsicSize { twoSided, inequalityPair };

struct StretchRow {
    std::unique_ptr<Solver> solver = std::make_unique<Solver>();
    std::vector<Variable> widths;
    std::optional<Constraint> rootWidth;
};

double stretchRootWidth(int views) { return views * 48.0 + 100; }

StretchRow buildStretchRow(int views, double rootWidth, IntrinsicSize intrinsic)
{
    StretchRow row;
    auto add = [&](const Constraint& constraint) {
        if (auto status = row.solver->addConstraint(constraint)) {
            std::fprintf(stderr, "%s\n", status->message.c_str());
            std::abort();
        }
    };
    Variable rootLeft("root.left"), rootTop("root.top"), rootWidthVariable("root.width"), rootHeight("root.height");
    add(rootLeft == 0);
    add(rootTop == 0);
    row.rootWidth = rootWidthVariable == rootWidth;
    add(*row.rootWidth);
    add(rootHeight == 400);
    Expression previousRight = Expression(rootLeft);
    for (int i = 0; i < views; ++i) {
        auto index = std::to_string(i);
        Variable left("left" + index), top("top" + index), width("width" + index), height("height" + index);
        add(left == previousRight + 8);
        add(top == rootTop + 8);
        add(height == 30);
        if (intrinsic == IntrinsicSize::twoSided) {
            add(Constraint::twoSided(width - 40, 250, 750));
        } else {
            add(Constraint(width <= 40, 250));
            add(Constraint(width >= 40, 750));
        }
        add(left >= rootLeft);
        add(left + width <= rootLeft + rootWidthVariable);
        previousRight = left + width;
        row.widths.push_back(width);
    }
    add(Constraint(previousRight == rootLeft + rootWidthVariable - 8, 500));
    row.solver->updateVariables();
    return row;
}

const char* intrinsicLabel(IntrinsicSize intrinsic)
{
    return intrinsic == IntrinsicSize::twoSided ? "intrinsic width two-sided (as the layout engine): "
                                                : "intrinsic width as an inequality pair: ";
}

void BM_StretchRowBuildAndSolve_Ours(benchmark::State& state, IntrinsicSize intrinsic)
{
    // Once untimed: the first build in a process also grows the heap (page
    // faults for every new page), which would decide the row on its own.
    benchmark::DoNotOptimize(buildStretchRow(chainLength, stretchRootWidth(chainLength), intrinsic).widths.size());
    for (auto _ : state) {
        auto row = buildStretchRow(chainLength, stretchRootWidth(chainLength), intrinsic);
        benchmark::DoNotOptimize(row.widths.back().value());
    }
    state.SetLabel(std::string(intrinsicLabel(intrinsic)) + "the system afresh, with the root width of the re-solve");
}

// The root width goes to each of two values by turns, one change a re-solve.
void BM_StretchRowResolveAfterRootWidthChange_Ours(benchmark::State& state, IntrinsicSize intrinsic, double first, double second, const char* label)
{
    auto row = buildStretchRow(chainLength, stretchRootWidth(chainLength), intrinsic);
    int step = 0;
    for (auto _ : state) {
        double width = stretchRootWidth(chainLength) + (++step % 2 ? first : second);
        if (auto status = row.solver->setConstant(*row.rootWidth, -width)) {
            state.SkipWithError(status->message.c_str());
            return;
        }
        row.solver->updateVariables();
        benchmark::DoNotOptimize(row.widths.back().value());
    }
    state.SetLabel(std::string(intrinsicLabel(intrinsic)) + label);
}

constexpr const char* withRoom = "one change of the root width, with room for every view";
constexpr const char* squeezed = "the root squeezed below the row's intrinsic width and back: compression resistance gives way";

BENCHMARK_CAPTURE(BM_StretchRowBuildAndSolve_Ours, two_sided, IntrinsicSize::twoSided)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StretchRowResolveAfterRootWidthChange_Ours, two_sided_wider_narrower, IntrinsicSize::twoSided, 37.0, -29.0, withRoom)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StretchRowResolveAfterRootWidthChange_Ours, two_sided_squeezed, IntrinsicSize::twoSided, -400.0, 0.0, squeezed)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Kiwisolver, stretch_row_build_and_solve, &KiwiTimes::rowBuildSolveSeconds, ": the row, intrinsic width as an inequality pair")
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_Kiwisolver, stretch_row_squeezed, &KiwiTimes::rowSqueezeSeconds,
    ": the row's root squeezed and back, the root width's constraint replaced")
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_StretchRowBuildAndSolve_Ours, inequality_pair, IntrinsicSize::inequalityPair)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StretchRowResolveAfterRootWidthChange_Ours, inequality_pair_wider_narrower, IntrinsicSize::inequalityPair, 37.0, -29.0, withRoom)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StretchRowResolveAfterRootWidthChange_Ours, inequality_pair_squeezed, IntrinsicSize::inequalityPair, -400.0, 0.0, squeezed)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainBuildAndSolve_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Kiwisolver, chain_build_and_solve, &KiwiTimes::buildSolveSeconds, "")
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_ResolveAfterOneConstantChange_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Kiwisolver, chain_resolve_after_one_constant_change, &KiwiTimes::resolveSeconds,
    ": replaces the constraint (it has no in-place constant change)")
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
