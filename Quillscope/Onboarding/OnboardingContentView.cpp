/*
 * Builds the onboarding screen: the current page's texts and a Continue button in a centred
 * column, over a white-backed looping video for that page. The body reads the page once to lay
 * itself out. The button's action reads it again when tapped, so each tap acts on the page current
 * at that moment.
 */
#include "Onboarding/OnboardingContentView.h"

#include "Onboarding/OnboardingPageView.h"
#include "Onboarding/VideoBackgroundView.h"
#include "Shell/PrimaryButtonLabel.h"
#include "SwiftUI/Animation.h"
#include "SwiftUI/Button.h"
#include "SwiftUI/VStack.h"

namespace Quillscope {

SwiftUI::View OnboardingContentView::body() const
{
    using namespace SwiftUI;
    auto model = viewModel.object();
    auto page = model->page.get();
    // The action holds the model weakly: a tap after the model is gone does nothing.
    std::weak_ptr<OnboardingViewModel> weakModel = model;
    auto continueAction = [weakModel, delegate = delegate] {
        auto model = weakModel.lock();
        if (!model)
            return;
        // Continue never advances past the last page; it hands over to the delegate, and nothing
        // happens if the delegate is gone.
        if (model->page.get() == OnboardingPage::p4) {
            if (auto target = delegate.lock())
                target->finishOnboarding();
            return;
        }
        // On any earlier page, nextPage moves one step forward inside the default animation.
        withAnimation(Animation::defaultAnimation(), [&] { model->nextPage(); });
    };

    auto continueButton = Button(continueAction, View(PrimaryButtonLabel { "Continue", true }));
    auto column = VStack(HorizontalAlignment::center, 16, {
                      ZStack(Alignment::center, { View(OnboardingPageView { page }).id(page.id()) }),
                      VStack(HorizontalAlignment::center, 10, { continueButton }).padding(EdgeSet::horizontal(), 16),
                  })
                      .frameMaxWidth(500, Alignment::center);
    // Keyed by the page id like the texts, so a page change makes a new video view, and with it a
    // new player, rather than updating the old one.
    auto background = ZStack(Alignment::center, {
                          Color::white(),
                          View(VideoBackgroundView { page.videoName() }).ignoresSafeArea(SafeAreaRegions::all, EdgeSet::all()),
                      })
                          .id(page.id())
                          .ignoresSafeArea(SafeAreaRegions::all, EdgeSet::all());
    return VStack(HorizontalAlignment::center, 16, { column }).background(Alignment::center, background);
}

} // namespace Quillscope
