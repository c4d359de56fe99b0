// Uploading a 100 MB file as a form with one file part to a server on
// 127.0.0.1: setMultipartFile beside `curl -F` of the same file, interleaved,
// in one run. The file is read as it is sent, so the peak memory above the
// process's baseline (counter peak_above_baseline_per_body) should stay a
// small fraction of the file. The server, a sink that reads each body and
// throws it away, runs in a child process.
#include "Foundation/RunLoop.h"
#include "Foundation/URLSession.h"
#include "Services/URLRequestBuilding.h"

#include "BenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Quillscope;
namespace fs = std::filesystem;
using namespace QuillBenchmarks;

namespace {

constexpr std::size_t fileSize = 100u << 20;

struct Environment {
    std::string url;
    fs::path file;
    pid_t server = -1;
};

// Answers every request with 200 once its whole body (by Content-Length) has arrived.
[[noreturn]] void serveSink(int listener)
{
    std::vector<char> buffer(1 << 20);
    for (;;) {
        int connection = accept(listener, nullptr, nullptr);
        if (connection < 0)
            continue;
        std::string head;
        ssize_t n = 0;
        while (head.find("\r\n\r\n") == std::string::npos && (n = read(connection, buffer.data(), buffer.size())) > 0)
            head.append(buffer.data(), std::size_t(n));
        auto headEnd = head.find("\r\n\r\n");
        std::uint64_t expected = 0;
        for (auto name : { "Content-Length: ", "content-length: " }) {
            if (auto at = head.find(name); at != std::string::npos)
                expected = std::stoull(head.substr(at + std::string(name).size()));
        }
        std::uint64_t received = headEnd == std::string::npos ? 0 : head.size() - headEnd - 4;
        while (received < expected && (n = read(connection, buffer.data(), buffer.size())) > 0)
            received += std::uint64_t(n);
        std::string answer = received == expected ? "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"
                                                  : "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        if (write(connection, answer.data(), answer.size()) < 0) { }
        close(connection);
    }
}

// Forks the server before this process starts any thread; it serves until killed.
const Environment& environment()
{
    static Environment shared = [] {
        Environment env;
        env.file = fs::temp_directory_path() / ("quillscope-bench-upload-" + std::to_string(getpid()) + ".bin");
        {
            std::string body(fileSize, '\0');
            for (std::size_t i = 0; i < body.size(); ++i)
                body[i] = char(i * 2654435761u >> 24);
            std::ofstream(env.file, std::ios::binary) << body;
        }
        int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 16) != 0
            || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            std::abort();
        env.url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/upload";
        env.server = fork();
        if (env.server == 0)
            serveSink(listener);
        close(listener);
        std::atexit([] {
            kill(::environment().server, SIGKILL);
            waitpid(::environment().server, nullptr, 0);
            std::error_code ignored;
            fs::remove(::environment().file, ignored);
        });
        Foundation::RunLoop::setUpMain(Foundation::ClockKind::Real);
        return env;
    }();
    return shared;
}

void multipartFile(benchmark::State& state)
{
    auto& env = environment();
    double worstPeakRatio = 0;
    for (auto _ : state) {
        // Peak resident memory from here on, above what the process holds now.
        resetPeakMemory();
        long baseline = statusKilobytes("VmRSS:");
        auto started = std::chrono::steady_clock::now();
        Foundation::URLRequest request(*Foundation::URL::withString(env.url));
        request.httpMethod = "POST";
        if (!setMultipartFile(request, Foundation::URL::fileURLWithPath(env.file), "file", "application/octet-stream")) {
            state.SkipWithError("the form could not be made");
            return;
        }
        bool done = false;
        int status = 0;
        Foundation::URLSession::shared()->dataTask(request, [&](auto, std::optional<Foundation::HTTPURLResponse> response, auto) {
            status = response ? response->statusCode : 0;
            done = true;
        })->resume();
        Foundation::RunLoop::main().runUntil([&] { return done; }, Foundation::Seconds(120));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        if (status != 200) {
            state.SkipWithError("the upload failed");
            return;
        }
        long peak = statusKilobytes("VmHWM:");
        worstPeakRatio = std::max(worstPeakRatio, double(peak - baseline) * 1024 / double(fileSize));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * fileSize));
    state.counters["peak_above_baseline_per_body"] = worstPeakRatio;
}

void curlForm(benchmark::State& state)
{
    auto& env = environment();
    // No "Expect: 100-continue" wait, as the session sends none.
    std::string command = "curl -s -f --noproxy '*' -o /dev/null -H 'Expect:' -F 'file=@" + env.file.string() + ";type=application/octet-stream' '" + env.url + "'";
    for (auto _ : state) {
        auto started = std::chrono::steady_clock::now();
        int status = std::system(command.c_str());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        if (status != 0) {
            state.SkipWithError("curl failed");
            return;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * fileSize));
}

} // namespace

BENCHMARK(curlForm)->Name("upload_100MB/curl_F")->UseManualTime()->Iterations(2)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(multipartFile)->Name("upload_100MB/setMultipartFile")->UseManualTime()->Iterations(2)->Repetitions(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    environment();
    // Repetitions of the two run interleaved, so that both see the same machine state.
    return runInterleaved(argc, argv);
}
