/*
 * Records each review request in a process-wide list and writes a line to the system log, since
 * nothing is shown; the list can be read back and cleared. Every entry point checks that it runs
 * on the main thread, and that check is what keeps the unsynchronised list consistent.
 */
#include "StoreKit/SKStoreReviewController.h"

#include "Foundation/Check.h"
#include "Foundation/Console.h"
#include "Foundation/RunLoop.h"
#include "UIKit/UIScene.h"

namespace StoreKit {

namespace {

std::vector<SKStoreReviewController::Request>& requests()
{
    // The function-local static is built on first use, and scenes are held weakly, so a recorded
    // request does not keep its scene alive.
    static std::vector<SKStoreReviewController::Request> recorded;
    return recorded;
}

} // namespace

void SKStoreReviewController::requestReview(const std::shared_ptr<UIKit::UIWindowScene>& scene)
{
    QS_CHECK(Foundation::RunLoop::isMainThread(), "SKStoreReviewController.requestReview must be used from the main thread");
    QS_CHECK(scene != nullptr, "SKStoreReviewController.requestReview needs a window scene");
    requests().push_back({ scene, Foundation::Date::now() });
    Foundation::systemLog("StoreKit: review requested (no app store on this system; nothing shown)");
}

std::vector<SKStoreReviewController::Request> SKStoreReviewController::recordedRequests()
{
    QS_CHECK(Foundation::RunLoop::isMainThread(), "SKStoreReviewController must be used from the main thread");
    return requests();
}

void SKStoreReviewController::clearRecordedRequests()
{
    QS_CHECK(Foundation::RunLoop::isMainThread(), "SKStoreReviewController must be used from the main thread");
    requests().clear();
}

} // namespace StoreKit
