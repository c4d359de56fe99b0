// One script message's conversion from JavaScriptCore into a Foundation
// value, as the web engine does it for every message a page's script posts:
// the app's own ordinary messages (the detector's { count: 3 } and the
// presentation request's six fields) beside hostile ones: an array whose
// two members are the same array, twenty levels deep (a few hundred bytes
// that stand for a million leaves), the same with a 1 MB string at the
// bottom, a 200,000-element array and a 1 MB string. The values are made
// once, in a JavaScriptCore context of this process (no web process, no
// display); each iteration converts one message with the message limits.
// Goal: a hostile message costs at most about as much as an ordinary one
// (the printed hostile_over_ordinary: the worst hostile message over the
// presentation request, at most 3), and the memory it takes does not grow
// with what it stands for (peak_kb: what grows with the iterations is the
// context's garbage, the same for a message of any size).
#include "WebKitGTK/WebKitGTKValueConversion.h"

#include "BenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Message {
    const char* name;
    const char* script;
};

const Message s_messages[] = {
    { "detector_report", "({ count: 3 })" },
    { "presentation_request", "({ mode: 'picture-in-picture', source: 'http://video.example.com/clips/first.webm', topDocument: true, "
                              "firstVideo: true, userActivation: true, video: 4294967297 })" },
    { "shared_arrays_20_levels", "(function () { var x = 1; for (var i = 0; i < 20; i++) x = [x, x]; return x; })()" },
    { "shared_arrays_over_1mb_string", "(function () { var x = 'x'.repeat(1 << 20); for (var i = 0; i < 20; i++) x = [x, x]; return x; })()" },
    { "array_of_200000", "new Array(200000).fill(7)" },
    { "string_of_1mb", "'x'.repeat(1 << 20)" },
};
constexpr int s_ordinary = 2; // the first two

JSCValue* message(int index)
{
    static JSCContext* context = jsc_context_new();
    static std::vector<JSCValue*> values = [] {
        std::vector<JSCValue*> made;
        for (const auto& m : s_messages)
            made.push_back(jsc_context_evaluate(context, m.script, -1));
        return made;
    }();
    return values[std::size_t(index)];
}

void BM_ConvertMessage(benchmark::State& state)
{
    JSCValue* value = message(int(state.range(0)));
    state.SetLabel(s_messages[state.range(0)].name);
    Desktop::JSValueBridging kind {};
    QuillBenchmarks::resetPeakMemory();
    long before = QuillBenchmarks::statusKilobytes("VmRSS:");
    for (auto _ : state) {
        auto bridged = Desktop::bridgeJSValue(value, Desktop::scriptMessageLimits);
        kind = bridged.kind;
        benchmark::DoNotOptimize(bridged);
    }
    state.counters["refused"] = kind == Desktop::JSValueBridging::tooLarge ? 1 : 0;
    state.counters["peak_kb"] = double(QuillBenchmarks::statusKilobytes("VmHWM:") - before);
}
BENCHMARK(BM_ConvertMessage)->DenseRange(0, int(std::size(s_messages)) - 1)->Unit(benchmark::kMicrosecond);

// The ratio the goal names, from one run of each message (the median of
// 2,000 conversions each), so that both sides see the same machine state.
void BM_HostileOverOrdinary(benchmark::State& state)
{
    auto median = [](int index) {
        JSCValue* value = message(index);
        std::vector<double> times;
        for (int i = 0; i < 2000; ++i) {
            auto start = std::chrono::steady_clock::now();
            auto bridged = Desktop::bridgeJSValue(value, Desktop::scriptMessageLimits);
            benchmark::DoNotOptimize(bridged);
            times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
        std::nth_element(times.begin(), times.begin() + long(times.size() / 2), times.end());
        return times[times.size() / 2];
    };
    double ordinary = 0, hostile = 0;
    for (auto _ : state) {
        ordinary = median(1);
        hostile = 0;
        for (int i = s_ordinary; i < int(std::size(s_messages)); ++i)
            hostile = std::max(hostile, median(i));
    }
    state.counters["ordinary_us"] = ordinary;
    state.counters["worst_hostile_us"] = hostile;
    state.counters["hostile_over_ordinary"] = hostile / ordinary;
    std::printf("hostile_over_ordinary %.2f (presentation request %.2f us, worst hostile message %.2f us)\n", hostile / ordinary, ordinary, hostile);
}
BENCHMARK(BM_HostileOverOrdinary)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
