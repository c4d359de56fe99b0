// Mail and addresses handed to the desktop's default handlers through GIO.
//
// Each test gives GIO its own XDG folders: a handler is a desktop file whose
// program writes the address it was started with to a file, so the test reads
// exactly what the desktop was handed. GIO reads these folders once per
// process; ctest runs each test in its own process.
#include "Foundation/PercentEncoding.h"
#include "Foundation/URL.h"
#include "MessageUI/MFMailComposeViewController.h"
#include "MessageUI/MailComposerPort.h"
#include "QuillTest.h"
#include "Services/DesktopMailComposer.h"
#include "Services/DesktopURLOpener.h"

#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using MessageUI::MailMessage;

// Reads the whole file in binary; a missing file yields an empty string.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Gives GIO private XDG folders under home(), where installHandler registers handlers and makes
// them the defaults.
class DesktopHandoffTest : public QuillTesting::RealTimeQuillTest {
protected:
    void SetUp() override
    {
        const auto root = home() / "xdg";
        for (auto folder : { "data/applications", "system", "config", "config-system" })
            std::filesystem::create_directories(root / folder);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_DATA_DIRS", (root / "system").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (root / "config-system").c_str(), 1);
        // With no current desktop set, GIO consults only the plain mimeapps.list, not
        // desktop-specific lists.
        unsetenv("XDG_CURRENT_DESKTOP");
        // GLib caches the user data folder on first use; if it differs from the one just set, the
        // earlier value is what GIO uses, so the test cannot run here.
        if (g_get_user_data_dir() != (root / "data").string())
            GTEST_SKIP() << "GIO read its folders earlier in this process: run one test per process (ctest does)";
    }

    void TearDown() override
    {
        // Clears both ports so nothing installed by a test reaches the next one.
        MessageUI::MailComposerPort::install(nullptr);
        UIKit::OpenURLPort::install(nullptr);
    }

    // A default handler for `scheme` that records each address it is started with.
    std::filesystem::path installHandler(const std::string& scheme)
    {
        const auto received = home() / ("received-" + scheme);
        const auto program = home() / ("handler-" + scheme + ".sh");
        // The script writes to a .part file and then moves it into place, so waitForHandoff, which
        // polls for the final name, never reads a half-written address.
        std::ofstream(program) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << received.string() << ".part' && mv '" << received.string()
                               << ".part' '" << received.string() << "'\n";
        // owner_all makes the script executable, so the desktop file's Exec line can start it.
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        std::ofstream(home() / "xdg/data/applications" / ("test-" + scheme + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=Test " << scheme << " handler\nExec=" << program.string()
            << " %u\nMimeType=x-scheme-handler/" << scheme << ";\nNoDisplay=true\n";
        // Chosen as the default, as a desktop's settings do.
        std::ofstream(home() / "xdg/config/mimeapps.list", std::ios::app)
            << "[Default Applications]\nx-scheme-handler/" << scheme << "=test-" << scheme << ".desktop\n";
        return received;
    }

    std::optional<std::string> waitForHandoff(const std::filesystem::path& received)
    {
        // Returns nullopt if the handler never writes its file before runUntil gives up.
        if (!runUntil([&] { return std::filesystem::exists(received); }))
            return std::nullopt;
        return readFile(received);
    }
};

} // namespace

TEST_F(DesktopHandoffTest, WithoutAHandlerMailCannotBeSentAndAddressesDoNotOpen)
{
    // No handler is installed in this test, so the composer must report that mail cannot be sent.
    MessageUI::MailComposerPort::install(Desktop::DesktopMailComposer::create());
    EXPECT_FALSE(MessageUI::MFMailComposeViewController::canSendMail());

    auto opener = Desktop::DesktopURLOpener::create();
    auto address = Foundation::URL::withString("https://apps.example.com/app/id1?action=write-review");
    ASSERT_TRUE(address);
    EXPECT_FALSE(opener->canOpen(*address));
    std::optional<bool> opened;
    opener->open(*address, [&](bool success) { opened = success; });
    // The answer comes later from the run loop even when it is a refusal.
    EXPECT_FALSE(opened); // never inside open()
    ASSERT_TRUE(runUntil([&] { return opened.has_value(); }));
    EXPECT_FALSE(*opened);
}

TEST_F(DesktopHandoffTest, MailGoesToTheMailHandlerAsOneEncodedAddress)
{
    const auto received = installHandler("mailto");
    auto composer = Desktop::DesktopMailComposer::create();
    MessageUI::MailComposerPort::install(composer);
    ASSERT_TRUE(MessageUI::MFMailComposeViewController::canSendMail());

    // The second recipient carries its own &cc= and the subject holds quotes, &, ? and a dash, so
    // a single unencoded character would split or add fields.
    MailMessage mail { { "support@example.org", "x@y.org&cc=z@w.org" }, "Quillscope 2.0 — \"help\" & more?",
        "Hello,\nline 2 with 50% and #hash\n", false };
    std::optional<MessageUI::MFMailComposeResult> result;
    composer->compose(mail, [&](MessageUI::MFMailComposeResult answer, std::optional<Foundation::Error> error) {
        EXPECT_FALSE(error);
        result = answer;
    });
    auto handedOver = waitForHandoff(received);
    ASSERT_TRUE(handedOver) << "the mailto: handler was never started";
    EXPECT_EQ(*handedOver, mail.mailtoURI());
    // What the handler reads back is each field as written, nothing more.
    EXPECT_EQ(handedOver->find_first_of(" \n\"#"), std::string::npos);
    // One ? opens the query and one & separates subject from body, so the & characters in the
    // recipient and the subject must all be percent-encoded.
    EXPECT_EQ(std::count(handedOver->begin(), handedOver->end(), '?'), 1);
    EXPECT_EQ(std::count(handedOver->begin(), handedOver->end(), '&'), 1);
    // 8 is the length of "subject=".
    auto subject = handedOver->substr(handedOver->find("subject=") + 8);
    subject = subject.substr(0, subject.find('&'));
    EXPECT_EQ(Foundation::removingPercentEncoding(subject), mail.subject);

    ASSERT_TRUE(runUntil([&] { return result.has_value(); }));
    // Sent here means the handler was started; it says nothing of the mail itself.
    EXPECT_EQ(*result, MessageUI::MFMailComposeResult::sent);
}

TEST_F(DesktopHandoffTest, AnAddressOpensInItsSchemesHandlerOnly)
{
    // Only https gets a handler, so the ftp address has nothing to open it.
    const auto received = installHandler("https");
    auto opener = Desktop::DesktopURLOpener::create();
    auto review = Foundation::URL::withString("https://apps.example.com/app/id1?action=write-review");
    auto other = Foundation::URL::withString("ftp://files.example.com/a");
    ASSERT_TRUE(review && other);
    EXPECT_TRUE(opener->canOpen(*review));
    EXPECT_FALSE(opener->canOpen(*other));

    std::optional<bool> opened;
    opener->open(*review, [&](bool success) { opened = success; });
    auto handedOver = waitForHandoff(received);
    ASSERT_TRUE(handedOver);
    // The address reaches the handler exactly as given.
    EXPECT_EQ(*handedOver, "https://apps.example.com/app/id1?action=write-review");
    ASSERT_TRUE(runUntil([&] { return opened.has_value(); }));
    EXPECT_TRUE(*opened);
}
