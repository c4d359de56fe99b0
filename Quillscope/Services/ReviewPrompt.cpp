/*
 * Schedules the store review request. requestReviewIfNeeded compares the bundle's build with the
 * stored one. When they differ and nothing is pending, it sets a process flag and queues
 * makeDelayedRequest 2 s later on the main queue. That call asks StoreKit only when a
 * foreground-active window scene exists, and only then records the build, resets the count and
 * clears the flag. requestReviewNow ignores both the flag and the stored build.
 */
#include "Services/ReviewPrompt.h"

#include "Foundation/Bundle.h"
#include "Foundation/Check.h"
#include "Foundation/Console.h"
#include "Foundation/DispatchQueue.h"
#include "Foundation/RunLoop.h"
#include "Foundation/UserDefaults.h"
#include "StoreKit/SKStoreReviewController.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIScene.h"

#include <optional>
#include <string>

namespace Quillscope {

namespace {

constexpr const char* LastReviewAppVersionKey = "lastReviewAppVersion";
constexpr const char* ReviewCountKey = "reviewCount";

// A plain bool with no lock; it is set and cleared only on the main thread.
bool s_reviewRequestPending = false;

std::optional<std::string> currentBuildNumber()
{
    auto* value = Foundation::Bundle::main().objectForInfoDictionaryKey("CFBundleVersion");
    // A missing or non-string CFBundleVersion counts as no build number.
    if (!value || !value->isString())
        return std::nullopt;
    return *value->asString();
}

// How the console shows an optional text: Optional("42") or nil.
std::string optionalDescription(const std::optional<std::string>& text)
{
    if (!text)
        return "nil";
    // Only quote, backslash, newline, carriage return and tab are escaped; for example a"b prints
    // as Optional("a\"b").
    std::string escaped;
    for (char c : *text) {
        switch (c) {
        case '"':
            escaped += "\\\"";
            break;
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            escaped += "\\r";
            break;
        case '\t':
            escaped += "\\t";
            break;
        default:
            escaped += c;
        }
    }
    return "Optional(\"" + escaped + "\")";
}

void makeDelayedRequest(const std::optional<std::string>& build)
{
    auto scene = foregroundActiveWindowScene(UIKit::UIApplication::shared());
    // Gone to the background meanwhile: drop it, and stay pending for the
    // rest of this run so that nothing more is scheduled.
    if (!scene)
        return;
    StoreKit::SKStoreReviewController::requestReview(scene);
    auto& defaults = Foundation::UserDefaults::standard();
    // With no build number the key is removed, so the next check sees no previous build and
    // schedules again.
    if (build)
        defaults.set(*build, LastReviewAppVersionKey);
    else
        defaults.removeObjectForKey(LastReviewAppVersionKey);
    defaults.set(0, ReviewCountKey);
    // Cleared only after a request was actually made.
    s_reviewRequestPending = false;
}

} // namespace

std::shared_ptr<UIKit::UIWindowScene> foregroundActiveWindowScene(const UIKit::UIApplication& application)
{
    // The search stops at the first foreground-active scene; if that scene is not a window scene,
    // the cast gives null.
    for (auto& scene : application.connectedScenes()) {
        if (scene->activationState() == UIKit::UISceneActivationState::foregroundActive)
            return std::dynamic_pointer_cast<UIKit::UIWindowScene>(scene);
    }
    return nullptr;
}

void requestReviewIfNeeded()
{
    QS_CHECK(Foundation::RunLoop::isMainThread(), "requestReviewIfNeeded must be called on the main thread");
    auto currentBuild = currentBuildNumber();
    auto previousBuild = Foundation::UserDefaults::standard().stringForKey(LastReviewAppVersionKey);
    Foundation::print("currentBuild: " + optionalDescription(currentBuild));
    Foundation::print("previousBuild: " + optionalDescription(previousBuild));
    // Both texts must exist and match to skip; on a first launch previousBuild is nil, so the
    // request goes ahead.
    if (currentBuild && previousBuild && *currentBuild == *previousBuild)
        return;
    if (s_reviewRequestPending)
        return;
    s_reviewRequestPending = true;
    // currentBuild is captured by value, so the build recorded later is the one read now.
    Foundation::DispatchQueue::main().asyncAfter(Foundation::DispatchTime::now() + Foundation::Seconds(2.0),
        [currentBuild] { makeDelayedRequest(currentBuild); });
}

void requestReviewNow()
{
    Foundation::DispatchQueue::main().async([] {
        // The scene is looked up when the block runs, not at call time; with none, nothing
        // happens.
        if (auto scene = foregroundActiveWindowScene(UIKit::UIApplication::shared()))
            StoreKit::SKStoreReviewController::requestReview(scene);
    });
}

bool reviewRequestPending()
{
    // Not locked, like the flag itself.
    return s_reviewRequestPending;
}

} // namespace Quillscope
