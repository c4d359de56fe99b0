// A download killed with SIGKILL while its file is being written, or whose
// disk fills up, leaves nothing that a later download takes for the finished
// file.
#include "Foundation/FileData.h"
#include "Services/DownloadManager.h"

#include "LoopbackHttpServer.h"
#include "QuillTest.h"

#include <csignal>
#include <poll.h>
#include <sys/resource.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Quillscope;
using namespace Foundation;
using QuillTesting::LoopbackHttpServer;

namespace fs = std::filesystem;

namespace {

class DownloadCrashTest : public QuillTesting::RealTimeQuillTest {
protected:
    // In the forked child: downloads the address read from `addressFD` with
    // files limited to `fileLimit` bytes, so that writes fail as on a full
    // disk; runs the main loop until the completion has run and writes its
    // answer (the path, or "nil") and the console lines to `resultFD`.
    [[noreturn]] void downloadOntoFullDisk(int addressFD, int resultFD, const fs::path& folder, rlim_t fileLimit)
    {
        char address[256] = {};
        if (read(addressFD, address, sizeof address - 1) <= 0)
            _exit(2);
        // Past the limit write() fails with EFBIG instead of a signal ending the process.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit { fileLimit, fileLimit };
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(3);
        bool answered = false;
        std::optional<URL> answer;
        DownloadManager::shared().download(*URL::withString(address), URL::fileURLWithPath(folder), ForceDownload::Yes, [&](std::optional<URL> url) {
            answered = true;
            answer = std::move(url);
        });
        if (!runUntil([&] { return answered; }, 120))
            _exit(4);
        std::string result = answer ? answer->path() : "nil";
        for (auto& line : consoleLines())
            result += "\n" + line;
        if (write(resultFD, result.data(), result.size()) != ssize_t(result.size()))
            _exit(5);
        _exit(0);
    }
};

// In the forked child: downloads the address read from the pipe into the
// folder, then waits to be killed.
[[noreturn]] void downloadUntilKilled(int pipeFD, const fs::path& folder)
{
    char address[256] = {};
    if (read(pipeFD, address, sizeof address - 1) <= 0)
        _exit(2);
    DownloadManager::shared().download(*URL::withString(address), URL::fileURLWithPath(folder), ForceDownload::Yes, [](auto) { });
    for (;;)
        pause();
}

// Waits for a file whose name starts with `prefix` to be made in the watched folder.
bool waitForCreation(int inotifyFD, const std::string& prefix)
{
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        pollfd poller { inotifyFD, POLLIN, 0 };
        if (poll(&poller, 1, 120'000) <= 0) // a loaded machine may take a minute
            return false;
        ssize_t length = read(inotifyFD, buffer, sizeof buffer);
        for (ssize_t offset = 0; offset < length;) {
            auto* event = reinterpret_cast<inotify_event*>(buffer + offset);
            if (event->len && std::string(event->name).starts_with(prefix))
                return true;
            offset += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
}

} // namespace

TEST_F(DownloadCrashTest, AKilledWriteLeavesNoFileThatALaterCallTakesAsComplete)
{
    auto folder = home() / "downloads";
    fs::create_directories(folder);
    int inotifyFD = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(inotifyFD, 0);
    ASSERT_GE(inotify_add_watch(inotifyFD, folder.c_str(), IN_CREATE), 0);

    // The child is forked before this process starts any thread.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[1]);
        downloadUntilKilled(fds[0], folder);
    }
    close(fds[0]);

    std::string body(48 << 20, '\0');
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = char('a' + i % 26);
    LoopbackHttpServer server;
    server.route("/big.bin", LoopbackHttpServer::Response::ok(body, "application/octet-stream"));
    server.start();
    auto address = server.url("/big.bin");
    ASSERT_EQ(write(fds[1], address.data(), address.size()), ssize_t(address.size()));
    close(fds[1]);

    bool writing = waitForCreation(inotifyFD, "big.bin.tmp-");
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(inotifyFD);
    ASSERT_TRUE(writing) << "the child never started writing the file";
    ASSERT_TRUE(WIFSIGNALED(status));

    auto finalPath = folder / "big.bin";
    if (fs::exists(finalPath)) {
        EXPECT_EQ(fs::file_size(finalPath), body.size()) << "only a complete file may carry the name";
    }

    bool answered = false;
    std::optional<URL> answer;
    DownloadManager::shared().download(*URL::withString(address), URL::fileURLWithPath(folder), ForceDownload::No, [&](std::optional<URL> url) {
        answered = true;
        answer = std::move(url);
    });
    ASSERT_TRUE(runUntil([&] { return answered; }, 60));
    ASSERT_TRUE(answer);
    auto data = readFile(answer->path());
    ASSERT_TRUE(data);
    EXPECT_EQ(data.value().size(), body.size());
    EXPECT_TRUE(std::equal(data.value().begin(), data.value().end(), body.begin()));
}

TEST_F(DownloadCrashTest, ADiskThatFillsMidDownloadKeepsTheEarlierFileAndReportsTheFailure)
{
    auto folder = home() / "downloads";
    fs::create_directories(folder);
    ASSERT_TRUE(writeFileAtomically(folder / "big.bin", "the earlier download"));

    // The child is forked before this process starts any thread (so each of
    // these tests needs a process of its own, as ctest gives it).
    int addressPipe[2], resultPipe[2];
    ASSERT_EQ(pipe(addressPipe), 0);
    ASSERT_EQ(pipe(resultPipe), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(addressPipe[1]);
        close(resultPipe[0]);
        downloadOntoFullDisk(addressPipe[0], resultPipe[1], folder, 256 << 10);
    }
    close(addressPipe[0]);
    close(resultPipe[1]);

    LoopbackHttpServer server;
    server.route("/big.bin", LoopbackHttpServer::Response::ok(std::string(4 << 20, 'x'), "application/octet-stream"));
    server.start();
    auto address = server.url("/big.bin");
    ASSERT_EQ(write(addressPipe[1], address.data(), address.size()), ssize_t(address.size()));
    close(addressPipe[1]);

    std::string result;
    char buffer[4096];
    for (ssize_t n; (n = read(resultPipe[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, std::size_t(n));
    close(resultPipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;

    EXPECT_TRUE(result.starts_with("nil\n")) << "the completion gets no file: " << result;
    EXPECT_NE(result.find("\nFailed to save downloaded data: The file “big.bin” couldn’t be saved (write: File too large)."), std::string::npos)
        << result;
    std::vector<std::string> names;
    for (auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string> { "big.bin" }) << "no partial or temporary file is left";
    auto data = readFile(folder / "big.bin");
    ASSERT_TRUE(data);
    EXPECT_TRUE(std::string(data.value().begin(), data.value().end()) == "the earlier download") << "the earlier file was replaced";
}
