// The real binary, headless on the virtual clock, driven through the tab bar
// by the automation channel as a user would: a link typed on the home
// screen opens the browser, a bookmark there shows in the grid with its
// title, a long press deletes it, and the settings rows answer.
#include "AppProcess.h"
#include "QuillTest.h"

#include "Foundation/FileData.h"

using QuillTesting::AppProcess;
using Foundation::Value;

namespace {

class MainFrameE2ETest : public QuillTesting::RealTimeQuillTest {
protected:
    // Sends a request; its error, or "" when it went through.
    std::string send(AppProcess& app, const std::string& request)
    {
        auto answer = app.request(request);
        if (!answer)
            return "no answer: " + app.standardError();
        if (answer->at("ok") == Value(true))
            return {};
        auto error = answer->find("error");
        return error != answer->end() && error->second.asString() ? *error->second.asString() : "failed";
    }
    std::string run(AppProcess& app, double seconds) { return send(app, R"({"cmd":"run","seconds":)" + std::to_string(seconds) + "}"); }
};

TEST_F(MainFrameE2ETest, HomeBrowserBookmarkGridDeleteAndSettingsThroughTheTabBar)
{
    // No onboarding: the app routes straight to the tab bar.
    ASSERT_TRUE(Foundation::writeFileAtomically(home() / "config" / "remote-config.json", R"({"onboarding_enabled": false})"));
    auto app = AppProcess::launch(QUILLSCOPE_BINARY, { "--virtual-clock" });
    ASSERT_TRUE(app);
    ASSERT_TRUE(app->waitForRemoteValues());
    ASSERT_EQ(run(*app, 2), "");

    EXPECT_EQ(send(*app, R"({"cmd":"tap","id":"homeSearchField"})"), "");
    EXPECT_EQ(send(*app, R"({"cmd":"type","text":"https://cats.example.com/"})"), "");
    EXPECT_EQ(send(*app, R"({"cmd":"key","key":"return"})"), "");
    ASSERT_EQ(run(*app, 1), "");
    EXPECT_EQ(send(*app, R"({"cmd":"tap","id":"browserBookmark"})"), "");
    ASSERT_EQ(run(*app, 1), "");
    // The name field is being edited with the page's title selected: typing replaces it.
    EXPECT_EQ(send(*app, R"({"cmd":"type","text":"Cats"})"), "");
    EXPECT_EQ(send(*app, R"({"cmd":"tap","text":"Save"})"), "");
    ASSERT_EQ(run(*app, 1), "");
    EXPECT_EQ(send(*app, R"({"cmd":"tap","text":"back"})"), "");
    ASSERT_EQ(run(*app, 1), "");

    EXPECT_EQ(send(*app, R"({"cmd":"longPress","text":"Cats"})"), "");
    ASSERT_EQ(run(*app, 1), "");
    EXPECT_EQ(send(*app, R"({"cmd":"tap","text":"Delete"})"), "");
    ASSERT_EQ(run(*app, 1), "");
    EXPECT_EQ(send(*app, R"({"cmd":"tap","text":"Cats"})"), "nothing on screen with text \"Cats\"");

    EXPECT_EQ(send(*app, R"({"cmd":"tap","text":"Settings"})"), "");
    ASSERT_EQ(run(*app, 1), "");
    // Headless, mail is recorded: the composer comes up for the feedback row.
    EXPECT_EQ(send(*app, R"({"cmd":"tap","text":"Send feedback"})"), "");
    ASSERT_EQ(run(*app, 1), "");
    auto dump = app->request(R"({"cmd":"dump"})");
    ASSERT_TRUE(dump);
    auto text = Foundation::JSONSerialization::string(*dump);
    ASSERT_TRUE(text);
    EXPECT_NE(text.value().find("MFMailComposeViewController"), std::string::npos);
    EXPECT_NE(text.value().find("feedback@quillscope.org"), std::string::npos);

    EXPECT_EQ(app->quit(), 0);
}

} // namespace
