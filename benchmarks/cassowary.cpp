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
#include "Cassowary/Solver.h"
#include "Foundation/Codable.h"

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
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

void BM_ChainBuildAndSolve_Kiwisolver(benchmark::State& state)
{
    auto& kiwi = kiwiTimes();
    if (!kiwi.failure.empty()) {
        state.SkipWithError(kiwi.failure.c_str());
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(kiwi.buildSolveSeconds);
    state.SetLabel("kiwisolver " + kiwi.version + " from Python");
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

void BM_ResolveAfterOneConstantChange_Kiwisolver(benchmark::State& state)
{
    auto& kiwi = kiwiTimes();
    if (!kiwi.failure.empty()) {
        state.SkipWithError(kiwi.failure.c_str());
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(kiwi.resolveSeconds);
    state.SetLabel("kiwisolver replaces the constraint (it has no in-place constant change)");
}

BENCHMARK(BM_ChainBuildAndSolve_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainBuildAndSolve_Kiwisolver)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_ResolveAfterOneConstantChange_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResolveAfterOneConstantChange_Kiwisolver)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
