#include "Onboarding/OnboardingViewModel.h"

namespace Quillscope {

void OnboardingViewModel::nextPage()
{
    auto current = page.get();
    if (current == OnboardingPage::p4)
        return; // the last page: nothing is assigned or published
    page = *OnboardingPage::fromRawValue(current.rawValue() + 1);
}

} // namespace Quillscope
