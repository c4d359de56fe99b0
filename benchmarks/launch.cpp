// Launch time, headless: from starting the process to the splash being the
// root of the key window, as the automation channel's dump shows it. Each run
// has a fresh home (no preferences, no backend store) and no backend server.
#include "../tests/e2e/AppProcess.h"

#include "Foundation/Check.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

std::filesystem::path appBinary()
{
    if (const char* path = std::getenv("QUILLSCOPE_BINARY"))
        return path;
    // bench_launch sits in <build>/benchmarks; the app in <build>/Quillscope.
    return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "Quillscope" / "quillscope";
}

// The first screen: the splash, or onboarding when routing has already run.
bool showsFirstScreen(const Foundation::Value::Dictionary& answer)
{
    auto root = answer.find("rootViewController");
    if (root == answer.end() || !root->second.asDictionary())
        return false;
    const auto* name = root->second.find("class");
    return name && (*name == Foundation::Value("UIHostingController<SplashView>") || *name == Foundation::Value("OnboardingViewController"));
}

void BM_LaunchToSplash(benchmark::State& state)
{
    auto binary = appBinary().string();
    for (auto _ : state) {
        state.PauseTiming();
        std::string home = (std::filesystem::temp_directory_path() / "quillscope-bench-XXXXXX").string();
        QS_CHECK(mkdtemp(home.data()), "mkdtemp failed");
        setenv("QUILLSCOPE_HOME", home.c_str(), 1);
        state.ResumeTiming();

        auto app = QuillTesting::AppProcess::launch(binary, { "--headless" });
        if (!app) {
            state.SkipWithError("cannot start the app");
            break;
        }
        // The request waits in the pipe until the channel opens, after launch.
        auto answer = app->request(R"({"cmd":"dump"})", 30);
        if (!answer || !showsFirstScreen(*answer)) {
            state.SkipWithError("no first screen in the dump");
            break;
        }

        state.PauseTiming();
        app->request(R"({"cmd":"quit"})", 30);
        app->waitForExit(30);
        app.reset();
        std::filesystem::remove_all(home);
        state.ResumeTiming();
    }
}

BENCHMARK(BM_LaunchToSplash)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(21)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
