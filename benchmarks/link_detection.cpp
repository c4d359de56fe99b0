// Link detection (String.extractedLinks on the data detector) on long texts
// that almost hold an address at every position: "+a" repeated (each "a"
// could start an e-mail address), "a." repeated (a domain name that never
// ends in a known top-level domain) and a link followed by closing brackets,
// each followed by one real link, which must be found. Goal: linear time,
// 20,000 repetitions cost at most 2.5x 10,000 (the printed ratio_20k_10k).
#include "Services/String+SparkExtensions.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

std::string repeated(std::string_view piece, long times)
{
    std::string text;
    text.reserve(piece.size() * std::size_t(times));
    for (long i = 0; i < times; ++i)
        text += piece;
    return text;
}

std::string textFor(long shape, long repetitions)
{
    switch (shape) {
    case 0: return repeated("+a", repetitions) + " https://example.com/x";
    case 1: return repeated("a.", repetitions) + " https://example.com/x";
    default: return "https://example.com/a" + repeated(")", repetitions) + " https://example.com/x";
    }
}

const char* shapeName(long shape)
{
    return shape == 0 ? "plus_a" : shape == 1 ? "a_dot" : "brackets";
}

void BM_ExtractedLinks(benchmark::State& state)
{
    auto text = textFor(state.range(0), state.range(1));
    std::size_t links = 0;
    for (auto _ : state) {
        auto found = Quillscope::extractedLinks(text);
        links = found.size();
        benchmark::DoNotOptimize(found);
    }
    state.SetLabel(shapeName(state.range(0)));
    state.counters["links"] = double(links);
    if (links < 1 || Quillscope::extractedLinks(text).back().absoluteString() != "https://example.com/x")
        state.SkipWithError("the link after the long text was not found");
}
BENCHMARK(BM_ExtractedLinks)->ArgsProduct({ { 0, 1, 2 }, { 10000, 20000 } })->Unit(benchmark::kMillisecond);

// The best of several runs of one text, in seconds.
double bestSeconds(const std::string& text)
{
    double best = 1e9;
    for (int run = 0; run < 7; ++run) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(Quillscope::extractedLinks(text));
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// The goal's figure, one per shape: time at 20,000 over time at 10,000.
void BM_LinearityRatio(benchmark::State& state)
{
    double ratio = 0;
    for (auto _ : state)
        ratio = bestSeconds(textFor(state.range(0), 20000)) / bestSeconds(textFor(state.range(0), 10000));
    state.SetLabel(shapeName(state.range(0)));
    state.counters["ratio_20k_10k"] = ratio;
    if (ratio > 2.5)
        std::fprintf(stderr, "link detection (%s): 20,000 repetitions cost %.2fx 10,000 (goal: at most 2.5x)\n", shapeName(state.range(0)), ratio);
}
BENCHMARK(BM_LinearityRatio)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
