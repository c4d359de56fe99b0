// Time from the backend server's answer (the moment it has written the
// remote-configuration document to the socket) to the "didFetchAndActivate"
// notification reaching an observer on the main run loop, over 127.0.0.1.
//
// BM_AnswerToNotification repeats the chain the manager runs (HTTP fetch,
// activation and store on the main queue, completion, post) with a fresh
// fetch per iteration; BM_LaunchAnswerToNotification runs the real
// RemoteConfigManager::start() once, since it posts once per process.
#include "Services/RemoteConfigManager.h"

#include "AppBackend/App.h"
#include "AppBackend/RemoteConfig.h"

#include "Foundation/NotificationCenter.h"
#include "Foundation/RunLoop.h"

#include "LoopbackHttpServer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace std::chrono_literals;
using QuillTesting::LoopbackHttpServer;

namespace {

// The route on which the loopback server answers with the fixed configuration document.
constexpr const char* configPath = "/v1/projects/quillscope/remote-config";

// Built once per process. The temporary QUILLSCOPE_HOME keeps anything stored out of the user's
// home. The server is started before App::configure, so the backend URL names a port that is
// already listening.
struct Environment {
    Environment()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillscope-bench-XXXXXX").string();
        // mkdtemp rewrites the trailing XXXXXX in place, which is why it is given the string's own
        // buffer.
        home = mkdtemp(pattern.data());
        setenv("QUILLSCOPE_HOME", home.c_str(), 1);
        Foundation::RunLoop::setUpMain(Foundation::ClockKind::Real);
        server.route(configPath, LoopbackHttpServer::Response::json(R"({"onboarding_enabled": false, "mainTabIndex": 1})"));
        server.start();
        AppBackend::App::configure(AppBackend::AppOptions { "quillscope", Foundation::URL::withString(server.url("/")) });
    }
    ~Environment()
    {
        // The server is stopped before its files are removed. The error_code overload keeps a
        // failed removal from throwing out of a destructor.
        server.stop();
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }

    std::filesystem::path home;
    LoopbackHttpServer server;
};

Environment& environment()
{
    // A function-local static, so it is built on the first benchmark that asks for it and
    // destroyed at program exit.
    static Environment environment;
    return environment;
}

void BM_AnswerToNotification(benchmark::State& state)
{
    auto& env = environment();
    auto client = AppBackend::RemoteConfig::remoteConfig();
    client->setConfigSettings({ 0, 7 });
    const std::string name = "didFetchAndActivate";
    std::optional<std::chrono::steady_clock::time_point> received;
    auto token = Foundation::NotificationCenter::defaultCenter().addObserver(name, nullptr, &Foundation::OperationQueue::main(),
        [&](const Foundation::Notification&) { received = std::chrono::steady_clock::now(); });
    for (auto _ : state) {
        // Cleared each iteration, so the wait below only ends on this iteration's notification.
        received.reset();
        // The completion posts the same name the observer listens for, repeating the manager's
        // chain of fetch, activate and post. An error skips the run but still posts, so the wait
        // does not hang.
        client->fetchAndActivate([&](AppBackend::RemoteConfigFetchAndActivateStatus, std::optional<Foundation::Error> error) {
            if (error)
                state.SkipWithError(error->localizedDescription().c_str());
            Foundation::NotificationCenter::defaultCenter().post(name);
        });
        if (!Foundation::RunLoop::main().runUntil([&] { return received.has_value(); }, Foundation::Seconds(10))) {
            state.SkipWithError("no notification");
            break;
        }
        // lastAnswerTime is when the server wrote its reply. The interval from then to the
        // observer's time stamp becomes the iteration time.
        auto answered = env.server.lastAnswerTime();
        state.SetIterationTime(std::chrono::duration<double>(*received - *answered).count());
    }
    Foundation::NotificationCenter::defaultCenter().removeObserver(token);
}
// Fifty fresh fetches in each of ten repetitions, timed manually.
BENCHMARK(BM_AnswerToNotification)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50)->Repetitions(10);

void BM_LaunchAnswerToNotification(benchmark::State& state)
{
    auto& env = environment();
    std::optional<std::chrono::steady_clock::time_point> received;
    auto token = Foundation::NotificationCenter::defaultCenter().addObserver(
        Quillscope::RemoteConfigManager::didFetchAndActivateNotification, nullptr, &Foundation::OperationQueue::main(),
        [&](const Foundation::Notification&) { received = std::chrono::steady_clock::now(); });
    for (auto _ : state) {
        // Called once, as Iterations(1) sets, because the manager posts its notification only once
        // per process.
        Quillscope::RemoteConfigManager::start();
        Foundation::RunLoop::main().runUntil([&] { return received.has_value(); }, Foundation::Seconds(10));
        auto answered = env.server.lastAnswerTime();
        // Skips if there was no notification or no answer, or if the answer came after the
        // notification, which would give a negative interval.
        if (!received || !answered || *answered > *received) {
            state.SkipWithError("the notification did not follow the server's answer");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*received - *answered).count());
    }
    Foundation::NotificationCenter::defaultCenter().removeObserver(token);
}
BENCHMARK(BM_LaunchAnswerToNotification)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
