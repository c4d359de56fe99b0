// OnboardingPage: the four onboarding pages, in order, with raw values 0 to 3.
//
// Equal and hashed by case; `id` is the raw value. Each page has its title,
// subtitle (shown as written, not localised; "\n" breaks a title) and the
// name of its background video resource ("onboarding_" + page number, type
// "mov"). A plain value.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace Quillscope {

class OnboardingPage {
public:
    enum class Case { p1, p2, p3, p4 };

    static const OnboardingPage p1;
    static const OnboardingPage p2;
    static const OnboardingPage p3;
    static const OnboardingPage p4;
    static const std::array<OnboardingPage, 4>& allCases();

    // 0 to 3; none for any other value.
    static std::optional<OnboardingPage> fromRawValue(int rawValue);

    constexpr explicit OnboardingPage(Case value) : m_case(value) { }
    constexpr Case value() const { return m_case; }
    constexpr int rawValue() const { return int(m_case); }
    constexpr int id() const { return rawValue(); }

    std::string title() const;
    std::string subtitle() const;
    std::string videoName() const { return "onboarding_" + std::to_string(rawValue() + 1); }

    constexpr bool operator==(const OnboardingPage&) const = default;

private:
    Case m_case;
};

inline constexpr OnboardingPage OnboardingPage::p1 { OnboardingPage::Case::p1 };
inline constexpr OnboardingPage OnboardingPage::p2 { OnboardingPage::Case::p2 };
inline constexpr OnboardingPage OnboardingPage::p3 { OnboardingPage::Case::p3 };
inline constexpr OnboardingPage OnboardingPage::p4 { OnboardingPage::Case::p4 };

} // namespace Quillscope

template<>
struct std::hash<Quillscope::OnboardingPage> {
    std::size_t operator()(const Quillscope::OnboardingPage& page) const noexcept { return std::hash<int>()(page.rawValue()); }
};
