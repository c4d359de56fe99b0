// The app's overrides of the appearance and nib hooks run the superclass's
// first (the platform reports one that does not to the system log).
#include "MainFrameTestSupport.h"

#include <algorithm>

using QuillTesting::MainFrameTest;

namespace {

class AppearanceHookTest : public MainFrameTest {
protected:
    std::vector<std::string> skippedSuperclassLines()
    {
        auto lines = m_console.systemLogLines();
        std::erase_if(lines, [](const std::string& line) { return line.find("did not call the superclass") == std::string::npos; });
        return lines;
    }
};

TEST_F(AppearanceHookTest, EveryScreenAndTheFavouriteCellsCallTheSuperclass)
{
    storeFavorite("Birds", "https://birds.example.com/");
    showTabs();
    // Each tab appears, home again last, with its favourite cell from the nib.
    for (auto title : { "PiP Tools", "Settings", "PiP" }) {
        EXPECT_EQ(send(std::string(R"({"cmd":"tap","text":")") + title + "\"}"), "") << title;
        advance(1);
    }
    EXPECT_EQ(skippedSuperclassLines(), std::vector<std::string> {});
}

} // namespace
