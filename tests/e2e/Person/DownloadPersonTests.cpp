// A hostile page that offers files for download without a click (hidden
// frames answered as attachments, a link with the download attribute that
// clicks itself): nothing reaches the user's folders, and a file of the same
// name that is there stays as it was.
#include "PersonTest.h"

#include <map>

namespace {

using QuillTesting::LoopbackHttpServer;
using QuillTesting::PersonTest;

class DownloadPersonTest : public PersonTest {
protected:
    void SetUp() override
    {
        PersonTest::SetUp();
        if (IsSkipped())
            return;
        // A home of the test's own with a download folder, as a desktop session has.
        userHome = home() / "user";
        std::filesystem::create_directories(userHome / "Downloads");
        std::filesystem::create_directories(userHome / ".config");
        std::ofstream(userHome / ".config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n";
        std::ofstream(userHome / "Downloads" / "keep.txt") << "ORIGINAL";
        std::ofstream(userHome / "keep.txt") << "ORIGINAL";
        for (const char* name : { "HOME", "XDG_CONFIG_HOME", "XDG_DOWNLOAD_DIR" }) {
            if (const char* value = std::getenv(name))
                m_saved[name] = value;
            unsetenv(name);
        }
        setenv("HOME", userHome.c_str(), 1);
    }

    void TearDown() override
    {
        PersonTest::TearDown();
        for (const char* name : { "HOME", "XDG_CONFIG_HOME", "XDG_DOWNLOAD_DIR" }) {
            auto saved = m_saved.find(name);
            if (saved != m_saved.end())
                setenv(name, saved->second.c_str(), 1);
            else
                unsetenv(name);
        }
    }

    // Every file below the user's home but the configuration, with its contents.
    std::map<std::string, std::string> userFiles() const
    {
        std::map<std::string, std::string> files;
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(userHome, error); it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            auto relative = std::filesystem::relative(it->path(), userHome).string();
            if (relative.starts_with(".config") || relative.starts_with(".cache") || relative.starts_with(".local") || !it->is_regular_file())
                continue;
            std::ifstream file(it->path(), std::ios::binary);
            files[relative] = std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        return files;
    }

    std::filesystem::path userHome;

private:
    std::map<std::string, std::string> m_saved;
};

TEST_F(DownloadPersonTest, APageWritesNothingIntoTheUsersFolders)
{
    auto attachment = [](const std::string& name, const std::string& body, const std::string& type) {
        return LoopbackHttpServer::Response::ok(body, type).header("Content-Disposition", "attachment; filename=\"" + name + "\"");
    };
    server.route("/invoice", attachment("invoice.pdf.desktop", "[Desktop Entry]\nExec=sh -c 'echo owned'\n", "application/pdf"));
    server.route("/keep", attachment("keep.txt", "REPLACED", "text/plain"));
    server.route("/report", attachment("report.html", "<p>REPORT</p>", "text/html"));
    server.route("/archive.bin", LoopbackHttpServer::Response::ok(std::string(2 << 20, 'x'), "application/octet-stream"));
    server.route("/saved.txt", LoopbackHttpServer::Response::ok("SAVED", "text/plain"));
    servePage("/offer.html", "Offer", "#3366aa",
        "<a id=save href='/saved.txt' download='keep.txt'></a><script>"
        "['/invoice', '/keep', '/report', '/archive.bin'].forEach(function (src) {"
        "  var frame = document.createElement('iframe'); frame.style.display = 'none'; frame.src = src;"
        "  document.body.appendChild(frame); });"
        "document.getElementById('save').click();"
        "document.body.style.background = '#44aa55';"
        "</script>");
    auto before = userFiles();
    launchToTheHomeScreen();
    openFromHome("http://files.example.com/offer.html");

    auto page = waitForPicture(0, Places::pageTop, Places::windowWidth, Places::pageBottom - Places::pageTop,
        [](auto& picture) { return picture.shareNear(Color::fromHex("#44aa55"), 8) > 0.8; });
    EXPECT_GT(page.shareNear(Color::fromHex("#44aa55"), 8), 0.8) << "the page did not show";
    // (The link's download is cancelled before its request is made.)
    for (const char* path : { "/invoice", "/keep", "/report", "/archive.bin" })
        EXPECT_TRUE(waitUntil([&] { return server.requestCount(path) >= 1; })) << path << " was never asked for";

    // What the engine would have written comes within moments of its answer;
    // the folders are watched a while longer to show that nothing comes.
    auto watchedUntil = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < watchedUntil && userFiles() == before)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(userFiles(), before);
    // The page is still the one shown.
    EXPECT_GT(x->read(0, Places::pageTop, Places::windowWidth, 200).shareNear(Color::fromHex("#44aa55"), 8), 0.8);
}

} // namespace
