// The download manager against a real HTTP server on 127.0.0.1.
#include "Foundation/AtomicFileWriter.h"
#include "Foundation/FileData.h"
#include "Services/DownloadManager.h"

#include "LoopbackHttpServer.h"
#include "QuillTest.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

using namespace Quillscope;
using namespace Foundation;
using namespace std::chrono_literals;
using QuillTesting::LoopbackHttpServer;
using Response = LoopbackHttpServer::Response;

namespace fs = std::filesystem;

namespace {

struct Answer {
    bool arrived = false;
    std::optional<URL> url;
    bool onMainThread = false;
    bool synchronous = false;
};

class DownloadManagerTest : public QuillTesting::RealTimeQuillTest {
protected:
    DownloadManagerTest() { m_server.start(); }

    URL remote(const std::string& path) { return *URL::withString(m_server.url(path)); }
    URL folder(const std::string& name = "downloads") { return URL::fileURLWithPath(home() / name); }

    // Starts a download; the answer fills in when the completion runs.
    std::shared_ptr<Answer> start(const URL& url, ForceDownload force, const URL& directory)
    {
        auto answer = std::make_shared<Answer>();
        std::atomic<bool> returned { false };
        DownloadManager::shared().download(url, directory, force, [answer, &returned](std::optional<URL> result) {
            answer->arrived = true;
            answer->url = std::move(result);
            answer->onMainThread = RunLoop::isMainThread();
            answer->synchronous = !returned;
        });
        returned = true;
        return answer;
    }

    std::shared_ptr<Answer> download(const URL& url, ForceDownload force = ForceDownload::Yes, std::optional<URL> directory = {})
    {
        auto answer = start(url, force, directory.value_or(folder()));
        EXPECT_TRUE(runUntil([&] { return answer->arrived; }));
        return answer;
    }

    static std::string contents(const URL& file)
    {
        auto data = readFile(file.path());
        return data ? std::string(data.value().begin(), data.value().end()) : "<unreadable>";
    }

    bool logged(const std::string& prefix) const
    {
        for (auto& line : consoleLines()) {
            if (line.starts_with(prefix))
                return true;
        }
        return false;
    }

    LoopbackHttpServer m_server;
};

} // namespace

TEST_F(DownloadManagerTest, DownloadsIntoNewFoldersThenAnswersFromTheFileUntilForced)
{
    m_server.route("/files/report.pdf", Response::ok("first"));
    auto nested = URL::fileURLWithPath(home() / "a" / "b");
    auto answer = download(remote("/files/report.pdf?v=1"), ForceDownload::No, nested);
    ASSERT_TRUE(answer->url);
    EXPECT_EQ(answer->url->path(), (home() / "a" / "b" / "report.pdf").string()) << "the query takes no part in the name";
    EXPECT_TRUE(answer->onMainThread);
    EXPECT_EQ(contents(*answer->url), "first");
    EXPECT_EQ(DownloadManager::shared().tasks().count(m_server.url("/files/report.pdf?v=1")), 1u) << "a finished task stays in the table";

    m_server.route("/files/report.pdf", Response::ok("second"));
    auto cached = start(remote("/files/report.pdf?v=1"), ForceDownload::No, nested);
    EXPECT_TRUE(cached->synchronous);
    EXPECT_EQ(cached->url, answer->url);
    EXPECT_EQ(m_server.requestCount("/files/report.pdf"), 1u);

    auto forced = download(remote("/files/report.pdf?v=1"), ForceDownload::Yes, nested);
    EXPECT_EQ(contents(*forced->url), "second");
    std::size_t entries = 0;
    for ([[maybe_unused]] auto& entry : fs::directory_iterator(home() / "a" / "b"))
        ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file is left behind";
}

TEST_F(DownloadManagerTest, AddressesThatNameNoFileAreRefused)
{
    for (auto path : { "/", "/a/..", "/a/%2e%2E", "/a/.", "/a/%2E" }) {
        auto url = remote(path);
        auto answer = download(url, ForceDownload::No);
        EXPECT_FALSE(answer->url) << path;
        EXPECT_TRUE(answer->onMainThread);
        EXPECT_TRUE(logged("Download refused, the address names no file: " + url.absoluteString())) << path;
    }
    EXPECT_TRUE(m_server.requests().empty());
    EXPECT_FALSE(fs::exists(home() / "downloads"));
}

TEST_F(DownloadManagerTest, AFolderUnderTheNameIsNotADownloadedFile)
{
    m_server.route("/clip.mp4", Response::ok("video"));
    fs::create_directories(home() / "downloads" / "clip.mp4");
    auto answer = download(remote("/clip.mp4"), ForceDownload::No);
    EXPECT_FALSE(answer->url) << "the folder is neither the answer nor replaced";
    EXPECT_EQ(m_server.requestCount("/clip.mp4"), 1u);
    EXPECT_TRUE(logged("Failed to save downloaded data: "));
    EXPECT_TRUE(fs::is_directory(home() / "downloads" / "clip.mp4"));
}

TEST_F(DownloadManagerTest, AnHTTPErrorStatusOrATransportFailureSavesNothing)
{
    m_server.route("/missing.zip", Response::withStatus(404, "<html>not here</html>"));
    auto answer = download(remote("/missing.zip"));
    EXPECT_EQ(answer->url, remote("/missing.zip")) << "a failure answers with the remote address";
    EXPECT_FALSE(fs::exists(home() / "downloads" / "missing.zip"));
    EXPECT_TRUE(logged("error in download, Optional(Error Domain=NSURLErrorDomain Code=-1011 \"The server answered with HTTP status 404"));

    auto refused = URL::withString(LoopbackHttpServer::refusedURL("/gone.zip"));
    answer = download(*refused);
    EXPECT_EQ(answer->url, refused);
    EXPECT_TRUE(logged("error in download, Optional(Error Domain=NSURLErrorDomain Code=-1004 "));
}

TEST_F(DownloadManagerTest, ANewDownloadOfAnAddressCancelsTheRunningOne)
{
    m_server.route("/big.bin", Response::ok("slow body").after(400ms));
    auto first = start(remote("/big.bin"), ForceDownload::Yes, folder());
    ASSERT_TRUE(m_server.waitForRequests("/big.bin", 1));
    m_server.route("/big.bin", Response::ok("fast body"));
    auto second = start(remote("/big.bin"), ForceDownload::Yes, folder());
    ASSERT_TRUE(runUntil([&] { return first->arrived && second->arrived; }));
    EXPECT_EQ(first->url, remote("/big.bin"));
    EXPECT_TRUE(logged("error in download, Optional(Error Domain=NSURLErrorDomain Code=-999 "));
    ASSERT_TRUE(second->url);
    EXPECT_EQ(contents(*second->url), "fast body");
}

TEST_F(DownloadManagerTest, TwoAddressesWithOneLastComponentShareTheFile)
{
    m_server.route("/x/logo.png", Response::ok("from x"));
    m_server.route("/y/logo.png", Response::ok("from y"));
    auto one = download(remote("/x/logo.png"));
    auto two = download(remote("/y/logo.png"));
    EXPECT_EQ(one->url, two->url);
    EXPECT_EQ(contents(*two->url), "from y");
}

TEST_F(DownloadManagerTest, NamesUpToTheFileSystemsLimitDownload)
{
    std::string twoByteName;
    for (int i = 0; i < 126; ++i)
        twoByteName += "%C3%A9"; // "é": 252 bytes on disk
    struct Case {
        std::string path;      // as sent
        std::string fileName;  // on disk
    };
    for (auto& c : std::vector<Case> {
             { "/" + std::string(245, 'a'), std::string(245, 'a') },
             { "/" + std::string(250, 'b'), std::string(250, 'b') },
             { "/" + std::string(255, 'c'), std::string(255, 'c') },
             { "/" + twoByteName, [] { std::string name; for (int i = 0; i < 126; ++i) name += "\xC3\xA9"; return name; }() },
         }) {
        m_server.route(c.path, Response::ok("long name"));
        auto answer = download(remote(c.path));
        ASSERT_TRUE(answer->url) << c.fileName.size() << " bytes";
        EXPECT_EQ(fs::path(answer->url->path()).filename(), c.fileName);
        EXPECT_EQ(contents(*answer->url), "long name");
    }
    for (auto& entry : fs::directory_iterator(home() / "downloads"))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << "no temporary file is left";
}

TEST_F(DownloadManagerTest, LeftoversOfKilledDownloadsGoBeforeTheFolderIsWrittenButNotARunningOnesFile)
{
    fs::create_directories(home() / "downloads");
    auto make = [&](const std::string& name) {
        ASSERT_TRUE(writeFileAtomically(home() / "downloads" / name, "x").ok()) << name;
    };
    for (auto name : { "report.pdf.tmp-abc123", "clip.mp4.tmp-Zz9Y8x" })
        make(name);
    for (auto name : { "notes.tmp-1", "keep.tmp-abcdef.txt", "mine.tmp-ab_123" })
        make(name);
    // A writer at work in this folder (another download, another process): its file stays.
    auto running = AtomicFileWriter::open(home() / "downloads" / "running.bin");
    ASSERT_TRUE(running.ok());

    m_server.route("/fresh.txt", Response::ok("fresh"));
    auto answer = download(remote("/fresh.txt"));
    ASSERT_TRUE(answer->url);

    std::vector<std::string> names;
    for (auto& entry : fs::directory_iterator(home() / "downloads"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[0], "fresh.txt");
    EXPECT_EQ(names[1], "keep.tmp-abcdef.txt");
    EXPECT_EQ(names[2], "mine.tmp-ab_123");
    EXPECT_EQ(names[3], "notes.tmp-1");
    EXPECT_TRUE(names[4].starts_with("running.bin.tmp-")) << names[4];
    EXPECT_TRUE(running.value()->append("still mine").ok());
    EXPECT_TRUE(running.value()->commit().ok());
    EXPECT_EQ(contents(URL::fileURLWithPath(home() / "downloads" / "running.bin")), "still mine");
}

// Another process (another copy of the app) sweeps the folder's leftovers over
// and over while many downloads write into it. A writer holds its lock until
// its file has its final name, so no sweep ever takes a file at work, not even
// in the moment between its last write and its rename.
TEST_F(DownloadManagerTest, AnotherProcessSweepingLeftoversNeverTakesAFileAtWork)
{
    constexpr int downloads = 400;
    constexpr int atOnce = 12;
    auto directory = home() / "downloads";
    fs::create_directories(directory);
    std::string body(24 * 1024, 'q');
    for (int i = 0; i < downloads; ++i)
        m_server.route("/file-" + std::to_string(i) + ".bin", Response::ok(body + std::to_string(i), "application/octet-stream"));

    int swept[2];
    ASSERT_EQ(::pipe(swept), 0);
    pid_t sweeper = ::fork();
    ASSERT_GE(sweeper, 0);
    if (sweeper == 0) {
        ::close(swept[0]);
        AtomicFileWriter::removeLeftovers(directory);
        if (::write(swept[1], "s", 1) != 1)
            _exit(2);
        for (;;)
            AtomicFileWriter::removeLeftovers(directory);
    }
    ::close(swept[1]);
    struct Reaper {
        pid_t child;
        ~Reaper()
        {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    } reaper { sweeper };
    char first = 0;
    ASSERT_EQ(::read(swept[0], &first, 1), 1) << "the sweeping process did not start";
    ::close(swept[0]);

    std::vector<std::shared_ptr<Answer>> answers;
    for (int started = 0; started < downloads;) {
        while (started < downloads && started - int(std::count_if(answers.begin(), answers.end(), [](auto& a) { return a->arrived; })) < atOnce) {
            answers.push_back(start(remote("/file-" + std::to_string(started) + ".bin"), ForceDownload::Yes, folder()));
            ++started;
        }
        ASSERT_TRUE(runUntil([&] { return std::count_if(answers.begin(), answers.end(), [](auto& a) { return a->arrived; }) > started - atOnce; }));
    }
    ASSERT_TRUE(runUntil([&] { return std::all_of(answers.begin(), answers.end(), [](auto& a) { return a->arrived; }); }));

    int failed = 0;
    for (int i = 0; i < downloads; ++i) {
        if (!answers[i]->url || contents(*answers[i]->url) != body + std::to_string(i))
            ++failed;
    }
    EXPECT_EQ(failed, 0) << "of " << downloads << " downloads";
    for (auto& line : consoleLines()) {
        if (line.starts_with("Failed to save downloaded data")) {
            ADD_FAILURE() << "the first failure: " << line;
            break;
        }
    }
}

TEST_F(DownloadManagerTest, AnErrorStatusIsReportedAsSuchAndItsBodyNeverTouchesTheDisk)
{
    m_server.route("/missing.zip", Response::withStatus(404, "<html>not here</html>"));
    ASSERT_TRUE(writeFileAtomically(home() / "plain-file", "x").ok());
    struct Case {
        fs::path folder;
    };
    for (auto& c : std::vector<Case> { { home() / "plain-file" / "downloads" }, { home() / "not-yet" } }) {
        m_console.clear();
        auto answer = download(remote("/missing.zip"), ForceDownload::Yes, URL::fileURLWithPath(c.folder));
        EXPECT_EQ(answer->url, remote("/missing.zip")) << c.folder;
        EXPECT_TRUE(logged("error in download, Optional(Error Domain=NSURLErrorDomain Code=-1011 \"The server answered with HTTP status 404")) << c.folder;
        EXPECT_FALSE(logged("Failed to save downloaded data: ")) << c.folder;
        EXPECT_FALSE(fs::exists(c.folder)) << "the folder is not made for an error page";
    }
}

TEST_F(DownloadManagerTest, ConsoleLinesKeepTheAddressesSecrets)
{
    auto port = std::to_string(LoopbackHttpServer::refusedPort());
    auto failing = *URL::withString("http://ann:s3cret-pw@127.0.0.1:" + port + "/f.bin?api_key=s3cret-key&v=2");
    auto answer = download(failing);
    EXPECT_EQ(answer->url, failing);
    auto refused = *URL::withString("http://ann:s3cret-pw@127.0.0.1:" + port + "/?access_token=s3cret-token");
    download(refused, ForceDownload::No);

    auto lines = consoleLines();
    ASSERT_EQ(lines.size(), 2u);
    for (auto& line : lines)
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
    EXPECT_NE(lines[0].find("http://<redacted>@127.0.0.1:" + port + "/f.bin?api_key=<redacted>&v=2"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "Download refused, the address names no file: http://<redacted>@127.0.0.1:" + port + "/?access_token=<redacted>");
}
