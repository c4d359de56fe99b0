// Onboarding's pages changed over and over, each with its looping video, as a
// user going through onboarding again and again would: resident memory after
// the last change stays within 5% of what it was after the warm-up, and only
// the video of the page shown is left playing. Under the asan build the
// memory figure is not compared (freed memory sits in quarantine);
// LeakSanitizer checks at the end instead.
#include "QuillTest.h"
#include "ResidentMemory.h"

#include "AVFoundation/AVPlayer.h"
#include "AVFoundation/VideoPipeline.h"
#include "AppBackend/App.h"
#include "Onboarding/OnboardingViewController.h"
#include "Services/RemoteConfigManager.h"
#include "SwiftUI/Animation.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"

#include <cstdio>

using namespace Quillscope;
using QuillTesting::MemoryIsComparable;
using QuillTesting::residentMegabytes;

namespace {

constexpr int WarmUpChanges = 20;
constexpr int Changes = 100;

class OnboardingSoakTest : public QuillTesting::QuillTest {
protected:
    OnboardingSoakTest()
    {
        AppBackend::App::configure();
        RemoteConfigManager::setDefaults();
    }

    void showOnboarding()
    {
        window->setRootViewController(OnboardingViewController::create());
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }

    // Continue's page change (inside withAnimation), or onboarding anew after the last page.
    void changePage()
    {
        auto onboarding = std::dynamic_pointer_cast<OnboardingViewController>(window->rootViewController());
        ASSERT_TRUE(onboarding);
        if (onboarding->viewModel()->page.get() == OnboardingPage::p4)
            showOnboarding();
        else
            SwiftUI::withAnimation([&] { onboarding->viewModel()->nextPage(); });
        advance(0.4); // the new page and its fade
        window->layoutIfNeeded();
    }

    std::shared_ptr<UIKit::UIWindow> window = UIKit::UIWindow::create(UIKit::UIScreen::main().bounds());
};

TEST_F(OnboardingSoakTest, AHundredPageChangesKeepMemoryFlatAndOneVideoPlaying)
{
    showOnboarding();
    for (int i = 0; i < WarmUpChanges; ++i)
        changePage();
    double afterWarmUp = residentMegabytes();
    for (int i = 0; i < Changes; ++i) {
        changePage();
        m_console.clear();
    }
    advance(0.2);
    double atEnd = residentMegabytes();
    std::printf("onboarding pages: resident memory %.1f MB after %d changes, %.1f MB after %d more\n", afterWarmUp,
        WarmUpChanges, atEnd, Changes);
    if (MemoryIsComparable) {
        EXPECT_LE(atEnd, afterWarmUp * 1.05) << "memory grew from " << afterWarmUp << " MB to " << atEnd << " MB";
    }
    EXPECT_EQ(AVFoundation::AVPlayer::liveCount(), 1);
    EXPECT_EQ(AVFoundation::VideoPipeline::liveCount(), 1);
}

} // namespace
