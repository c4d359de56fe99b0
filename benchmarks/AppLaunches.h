// Timed launches of the built app for the launch benchmarks: each in a fresh
// home (QUILLSCOPE_HOME, removed afterwards), timed from starting the process
// until what the benchmark waits for has shown; quitting and the clean-up are
// not timed.
#pragma once

#include "AppProcess.h"
#include "QuillTest.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Benchmarks {

// `shown` waits for what is measured and answers whether it came; when it
// does not, the benchmark stops with `failure`.
inline void timeLaunches(benchmark::State& state, const std::vector<std::string>& arguments,
    const std::function<bool(QuillTesting::AppProcess&)>& shown, const char* failure)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto home = std::make_unique<QuillTesting::TemporaryDirectory>();
        setenv("QUILLSCOPE_HOME", home->path().c_str(), 1);
        state.ResumeTiming();

        auto app = QuillTesting::AppProcess::launch(QUILLSCOPE_BINARY, arguments);
        if (!app || !shown(*app)) {
            state.SkipWithError(app ? failure : "cannot start the app");
            return;
        }

        state.PauseTiming();
        app->quit(30);
        app.reset();
        home.reset();
        state.ResumeTiming();
    }
}

} // namespace Benchmarks
