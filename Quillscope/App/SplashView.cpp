/*
 * Builds the splash body: a ZStack whose white full-bleed background sits beneath a black circular
 * progress view scaled twice about its centre.
 */
#include "App/SplashView.h"

namespace Quillscope {

SwiftUI::View SplashView::body() const
{
    using namespace SwiftUI;
    return ZStack(Alignment::center, {
        Color::white().ignoresSafeArea(SafeAreaRegions::all, EdgeSet::all()),
        ProgressView()
            .scaleEffect(CGSize { 2, 2 }, UnitPoint::center())
            .progressViewStyle(CircularProgressViewStyle(Color::black())),
    });
}

} // namespace Quillscope
