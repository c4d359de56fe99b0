/*
 * Checks that the four onboarding pages map one-to-one onto raw values 0 to 3 in allCases order,
 * with ids equal to the raw value and video names numbered from 1, and spot-checks title and
 * subtitle text, including an em dash and no-break spaces.
 */
#include "Onboarding/OnboardingPage.h"

#include <gtest/gtest.h>

#include <unordered_set>

using Quillscope::OnboardingPage;

TEST(OnboardingPage, RawValuesZeroToThreeAreThePagesInOrder)
{
    for (int raw = 0; raw < 4; ++raw) {
        auto page = OnboardingPage::fromRawValue(raw);
        ASSERT_TRUE(page);
        EXPECT_EQ(*page, OnboardingPage::allCases()[raw]);
        EXPECT_EQ(page->id(), raw);
        EXPECT_EQ(page->videoName(), "onboarding_" + std::to_string(raw + 1));
    }
    EXPECT_FALSE(OnboardingPage::fromRawValue(4));
    EXPECT_FALSE(OnboardingPage::fromRawValue(-1));
    // Hashing every case into a set confirms the four pages are distinct.
    std::unordered_set<OnboardingPage> pages(OnboardingPage::allCases().begin(), OnboardingPage::allCases().end());
    EXPECT_EQ(pages.size(), 4u);
    EXPECT_EQ(OnboardingPage::p3.title(), "Learn and Write,\nSeamlessly");
    EXPECT_NE(OnboardingPage::p2.subtitle().find("interviews \u2014 your"), std::string::npos);
    EXPECT_NE(OnboardingPage::p4.subtitle().find("sites\u00A0without\u00A0PiP."), std::string::npos);
}
