// Launch time, headless: from starting the process to the splash being the
// root of the key window, as the automation channel's dump shows it. Each run
// has a fresh home (no preferences, no backend store) and no backend server.
#include "AppLaunches.h"

#include <benchmark/benchmark.h>

namespace {

// The first screen: the splash, or onboarding when routing has already run.
bool showsFirstScreen(QuillTesting::AppProcess& app)
{
    // The request waits in the pipe until the channel opens, after launch.
    auto answer = app.request(R"({"cmd":"dump"})", 30);
    if (!answer)
        return false;
    auto root = answer->find("rootViewController");
    if (root == answer->end() || !root->second.asDictionary())
        return false;
    const auto* name = root->second.find("class");
    return name && (*name == Foundation::Value("UIHostingController<SplashView>") || *name == Foundation::Value("OnboardingViewController"));
}

void BM_LaunchToSplash(benchmark::State& state)
{
    Benchmarks::timeLaunches(state, { "--headless" }, showsFirstScreen, "no first screen in the dump");
}

BENCHMARK(BM_LaunchToSplash)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(21)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
