// Started from a launcher, the window shows the home screen, and an address
// typed into its link field opens the page, as a person sees it.
#include "PersonTest.h"

namespace {

using QuillTesting::PersonTest;

TEST_F(PersonTest, ALauncherStartShowsHomeAndATypedAddressOpensItsPage)
{
    servePage("/dark.html", "Dark", "#223");
    launchToTheHomeScreen();
    auto window = appWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->width, Places::windowWidth);
    EXPECT_EQ(window->height, Places::windowHeight);

    openFromHome("http://dark.example.com/dark.html");
    auto page = waitForPicture(0, Places::pageTop, Places::windowWidth, Places::pageBottom - Places::pageTop,
        [](auto& picture) { return picture.shareNear(Color::fromHex("#222233"), 8) > 0.8; });
    EXPECT_GT(page.shareNear(Color::fromHex("#222233"), 8), 0.8) << "mean gray " << page.meanGray();
    EXPECT_EQ(server.requestCount("/dark.html"), 1u);
}

} // namespace
