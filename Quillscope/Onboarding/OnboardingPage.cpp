/*
 * Gives each onboarding page its display texts and lists the pages in order. fromRawValue is the
 * way back from an integer, which nextPage uses to step forward.
 */
#include "Onboarding/OnboardingPage.h"

namespace Quillscope {

const std::array<OnboardingPage, 4>& OnboardingPage::allCases()
{
    // Built once, on the first call, in raw-value order 0 to 3.
    static const std::array<OnboardingPage, 4> cases { p1, p2, p3, p4 };
    return cases;
}

std::optional<OnboardingPage> OnboardingPage::fromRawValue(int rawValue)
{
    // The bounds match the four cases, so Case(rawValue) below always names a declared enumerator;
    // for example, 4 or -1 gives nullopt.
    if (rawValue < 0 || rawValue > 3)
        return std::nullopt;
    return OnboardingPage(Case(rawValue));
}

std::string OnboardingPage::title() const
{
    switch (m_case) {
    case Case::p1: return "Chat and watch videos at\nthe same time";
    case Case::p2: return "Keep listening even with\nyour screen locked";
    case Case::p3: return "Learn and Write,\nSeamlessly";
    case Case::p4: return "Turn Any\nVideo into PiP";
    }
    // Reached only when m_case holds a value that no case names; it returns an empty string.
    return {};
}

std::string OnboardingPage::subtitle() const
{
    // The dashes are em dashes; in p4 the last three words are joined by no-break spaces.
    switch (m_case) {
    case Case::p1: return "Open videos in PiP and chat on WhatsApp without interruption!";
    case Case::p2: return "Perfect for music, lectures, and interviews \u2014 your content keeps playing even in your pocket.";
    case Case::p3: return "Write down important things while watching videos in a floating window.";
    case Case::p4: return "Use floating video on Twitch, Coursera, Twitter, YouTube \u2014 even on sites\u00A0without\u00A0PiP.";
    }
    return {};
}

} // namespace Quillscope
