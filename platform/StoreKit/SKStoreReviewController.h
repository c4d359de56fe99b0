// SKStoreReviewController: asks the system to show the app-store review prompt
// in a window scene.
//
// There is no app store on this system: a request is recorded (tests and the
// automation channel read the record) and a line goes to the system log;
// nothing is shown. Whether a prompt appears is never reported back, as on the
// platform. Main thread only.
#pragma once

#include "Foundation/Date.h"

#include <memory>
#include <vector>

namespace UIKit {
class UIWindowScene;
}

namespace StoreKit {

class SKStoreReviewController {
public:
    static void requestReview(const std::shared_ptr<UIKit::UIWindowScene>& scene);

    struct Request {
        std::weak_ptr<UIKit::UIWindowScene> scene;
        Foundation::Date date;
    };
    // Every request made in this process, oldest first.
    static std::vector<Request> recordedRequests();
    static void clearRecordedRequests();
};

} // namespace StoreKit
