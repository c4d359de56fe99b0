// Mail and addresses handed to the desktop's default handlers through GIO.
// The test installs its own handler for "mailto:" (a script that records the
// address it is started with) in XDG folders of its own, set before GIO
// first reads them, so no mail program of the machine is started.
#include "Services/DesktopMailComposer.h"
#include "Services/DesktopURLOpener.h"

#include "Foundation/URL.h"
#include "QuillTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// The private XDG folders and the recording handler, made before main():
// GLib reads XDG_CONFIG_HOME and XDG_DATA_HOME once per process.
struct PrivateHandlers {
    fs::path root;
    fs::path received;

    PrivateHandlers()
    {
        std::string pattern = (fs::temp_directory_path() / "quillscope-handlers-XXXXXX").string();
        root = mkdtemp(pattern.data());
        received = root / "received";
        fs::create_directories(root / "data" / "applications");
        fs::create_directories(root / "config");
        fs::path script = root / "record-mail.sh";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << received.string() << ".part' && mv '" << received.string() << ".part' '"
                              << received.string() << "'\n";
        fs::permissions(script, fs::perms::owner_all);
        std::ofstream(root / "data" / "applications" / "quillscope-test-mail.desktop")
            << "[Desktop Entry]\nType=Application\nName=Recording mail\nExec=" << script.string()
            << " %u\nMimeType=x-scheme-handler/mailto;\nNoDisplay=true\n";
        std::ofstream(root / "config" / "mimeapps.list") << "[Default Applications]\nx-scheme-handler/mailto=quillscope-test-mail.desktop\n";
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("XDG_DATA_DIRS", (root / "none").c_str(), 1); // the machine's own handlers stay out
    }
    ~PrivateHandlers()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

PrivateHandlers handlers;

class DesktopHandlerTest : public QuillTesting::RealTimeQuillTest {
protected:
    std::string received()
    {
        std::ifstream file(handlers.received);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
};

} // namespace

TEST_F(DesktopHandlerTest, AMailGoesToTheDefaultMailHandlerAsOneEncodedAddress)
{
    auto composer = Desktop::DesktopMailComposer::create();
    EXPECT_TRUE(composer->canSendMail());
    std::optional<MessageUI::MFMailComposeResult> result;
    composer->compose({ { "feedback@example.org" }, "Quillscope & you", "Line one\nbcc: x@y.org" },
        [&](MessageUI::MFMailComposeResult answer, std::optional<Foundation::Error> error) {
            result = answer;
            EXPECT_FALSE(error);
        });
    EXPECT_FALSE(result) << "answered inside compose()";
    ASSERT_TRUE(runUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, MessageUI::MFMailComposeResult::sent);
    ASSERT_TRUE(runUntil([&] { return fs::exists(handlers.received); }));
    EXPECT_EQ(received(), "mailto:feedback%40example.org?subject=Quillscope%20%26%20you&body=Line%20one%0Abcc%3A%20x%40y.org");
}

TEST_F(DesktopHandlerTest, AddressesOpenOnlyWhereTheDesktopHasAHandlerForTheirScheme)
{
    auto opener = Desktop::DesktopURLOpener::create();
    EXPECT_TRUE(opener->canOpen(*Foundation::URL::withString("mailto:someone@example.org")));
    auto nowhere = *Foundation::URL::withString("quillscope-nowhere:anything");
    EXPECT_FALSE(opener->canOpen(nowhere));
    std::optional<bool> opened;
    opener->open(nowhere, [&](bool success) { opened = success; });
    EXPECT_FALSE(opened);
    ASSERT_TRUE(runUntil([&] { return opened.has_value(); }));
    EXPECT_EQ(opened, false);
}
