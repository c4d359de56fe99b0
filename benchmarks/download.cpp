// Downloading a 100 MB file from a loopback HTTP server: the download manager
// beside `curl -o` into the same folder, interleaved, in one run. The goal:
// at least 0.8x curl's throughput, and a peak memory above the process's
// baseline of at most 1.25x the body (the manager streams the body to disk,
// so it should stay far below). The server runs in a child process so that
// its copy of the body does not count against this one.
#include "Foundation/RunLoop.h"
#include "Services/DownloadManager.h"

#include "BenchmarkSupport.h"
#include "LoopbackHttpServer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Quillscope;
namespace fs = std::filesystem;
using namespace QuillBenchmarks;

namespace {

constexpr std::size_t bodySize = 100u << 20;

struct Environment {
    std::string url;
    fs::path folder;
    pid_t server = -1;
};

// Forks the server before this process starts any thread; it serves until killed.
const Environment& environment()
{
    static Environment shared = [] {
        Environment env;
        env.folder = fs::temp_directory_path() / ("quillscope-bench-download-" + std::to_string(getpid()));
        fs::create_directories(env.folder);
        int fds[2];
        if (pipe(fds) != 0)
            std::abort();
        env.server = fork();
        if (env.server == 0) {
            close(fds[0]);
            std::string body(bodySize, '\0');
            for (std::size_t i = 0; i < body.size(); ++i)
                body[i] = char(i * 2654435761u >> 24);
            QuillTesting::LoopbackHttpServer server;
            server.route("/big.bin", QuillTesting::LoopbackHttpServer::Response::ok(std::move(body), "application/octet-stream"));
            server.start();
            auto url = server.url("/big.bin");
            if (write(fds[1], url.data(), url.size()) != ssize_t(url.size()))
                _exit(1);
            close(fds[1]);
            for (;;)
                pause();
        }
        close(fds[1]);
        char buffer[256] = {};
        if (read(fds[0], buffer, sizeof buffer - 1) <= 0)
            std::abort();
        close(fds[0]);
        env.url = buffer;
        std::atexit([] {
            kill(::environment().server, SIGKILL);
            waitpid(::environment().server, nullptr, 0);
            std::error_code ignored;
            fs::remove_all(::environment().folder, ignored);
        });
        Foundation::RunLoop::setUpMain(Foundation::ClockKind::Real);
        return env;
    }();
    return shared;
}

void downloadManager(benchmark::State& state)
{
    auto& env = environment();
    auto url = *Foundation::URL::withString(env.url);
    auto folder = Foundation::URL::fileURLWithPath(env.folder / "manager");
    double worstPeakRatio = 0;
    for (auto _ : state) {
        // Peak resident memory from here on, above what the process holds now.
        resetPeakMemory();
        long baseline = statusKilobytes("VmRSS:");
        auto started = std::chrono::steady_clock::now();
        bool done = false;
        std::optional<Foundation::URL> answer;
        DownloadManager::shared().download(url, folder, ForceDownload::Yes, [&](std::optional<Foundation::URL> result) {
            answer = std::move(result);
            done = true;
        });
        Foundation::RunLoop::main().runUntil([&] { return done; }, Foundation::Seconds(120));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        if (!answer || fs::file_size(answer->path()) != bodySize) {
            state.SkipWithError("the download failed");
            return;
        }
        long peak = statusKilobytes("VmHWM:");
        worstPeakRatio = std::max(worstPeakRatio, double(peak - baseline) * 1024 / double(bodySize));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * bodySize));
    state.counters["peak_above_baseline_per_body"] = worstPeakRatio;
}

void curlToFile(benchmark::State& state)
{
    auto& env = environment();
    auto file = env.folder / "curl" / "big.bin";
    fs::create_directories(file.parent_path());
    std::string command = "curl -s --noproxy '*' -o '" + file.string() + "' '" + env.url + "'";
    for (auto _ : state) {
        auto started = std::chrono::steady_clock::now();
        int status = std::system(command.c_str());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        if (status != 0 || fs::file_size(file) != bodySize) {
            state.SkipWithError("curl failed");
            return;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * bodySize));
}

} // namespace

BENCHMARK(curlToFile)->Name("download_100MB/curl_o")->UseManualTime()->Iterations(3)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(downloadManager)->Name("download_100MB/DownloadManager")->UseManualTime()->Iterations(3)->Repetitions(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    environment();
    // Repetitions of the two run interleaved, so that both see the same machine state.
    return runInterleaved(argc, argv);
}
