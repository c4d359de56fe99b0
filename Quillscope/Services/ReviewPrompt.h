// The app-store review prompt.
//
// requestReviewIfNeeded asks for a review 2 s after it is called, at most once
// per build number (the bundle's CFBundleVersion), in the foreground-active
// window scene; while one delayed request is pending no other is scheduled.
// requestReviewNow asks at once (on the next pass of the main queue) and keeps
// no record. Whether a prompt is shown is up to StoreKit.
//
// Stored preferences: "lastReviewAppVersion" (the build last asked for) and
// "reviewCount" (set to 0 on each delayed request). Main thread only.
#pragma once

#include <memory>

namespace UIKit {
class UIApplication;
class UIWindowScene;
}

namespace Quillscope {

void requestReviewIfNeeded();
void requestReviewNow();

// The first connected scene that is foreground active, when it is a window
// scene; the search stops at the first foreground-active scene either way.
std::shared_ptr<UIKit::UIWindowScene> foregroundActiveWindowScene(const UIKit::UIApplication&);

// Whether a delayed request is scheduled and not yet made (process-wide).
bool reviewRequestPending();

} // namespace Quillscope
