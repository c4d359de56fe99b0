/*
 * Provides the automation channel's input commands: tap, longPress, type, key, scroll and
 * screenshot. Each one is a handler that maps a request dictionary to an answer or an error. The
 * pointing commands first resolve a target on the key window with findTarget(), by accessibility
 * identifier, by shown text or by a window point, and then act through UserInput. A view that
 * takes no touches passes the action to whatever lies under its centre. Every error comes from
 * inputError(), so all errors share one domain and code and differ only in their message.
 */
#include "UIKit/HostAutomationInput.h"

#include "Foundation/FileData.h"
#include "UIKit/HostAutomationChannel.h"
#include "UIKit/UIAlertController.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIGraphicsImageRenderer.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIViewRendering.h"
#include "UIKit/UIWindow.h"
#include "UIKit/UserInput.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

namespace UIKit {

namespace {

using Foundation::Result;
using Foundation::Value;
using Request = AutomationChannel::Request;
using Answer = AutomationChannel::Answer;

Foundation::Error inputError(std::string message)
{
    return Foundation::Error::make("QuillscopeAutomation", 2, std::move(message));
}

std::optional<std::string> stringField(const Request& request, const char* name)
{
    auto field = request.find(name);
    // Missing and non-string fields both give nullopt.
    if (field == request.end() || !field->second.asString())
        return std::nullopt;
    return *field->second.asString();
}

std::optional<double> numberField(const Request& request, const char* name)
{
    auto field = request.find(name);
    if (field == request.end())
        return std::nullopt;
    auto number = field->second.asDouble();
    // Booleans, NaN and infinities are refused, so {"seconds": true} falls back to the caller's
    // default.
    if (!number || !std::isfinite(*number) || field->second.isBool())
        return std::nullopt;
    return number;
}

// The text a user reads on a view: a label's text, a button's current title,
// or what another view that draws text (SwiftUI's Text) reports as its "text".
bool showsText(const std::shared_ptr<UIView>& view, const std::string& text)
{
    // Matching is exact: "OK" matches neither "Ok" nor " OK".
    if (auto label = std::dynamic_pointer_cast<UILabel>(view))
        return label->text() == text;
    if (auto button = std::dynamic_pointer_cast<UIButton>(view))
        return button->currentTitle() == text;
    Foundation::Value::Dictionary properties;
    view->automationProperties(properties);
    auto shown = properties.find("text");
    return shown != properties.end() && shown->second == Foundation::Value(text);
}

std::shared_ptr<UIAlertController> topmostAlert(const std::shared_ptr<UIWindow>& window)
{
    auto stack = window->presentationStack();
    // Searched from the end of the stack, so the last entry that is an alert wins.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (auto alert = std::dynamic_pointer_cast<UIAlertController>(*it))
            return alert;
    }
    return nullptr;
}

bool alertOffers(const UIAlertController& alert, const std::string& title)
{
    for (auto& action : alert.actions()) {
        if (action->title() == title)
            return true;
    }
    return false;
}

std::string pointText(double value)
{
    char buffer[32];
    // "%g" drops trailing zeros: 12.0 prints as "12" and 0.25 as "0.25".
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// Where a request points: a view, a point of the window, or a name that only
// an alert button or a bar button carries.
struct Target {
    // Set when a view matched. A name that matched no view goes to barButton instead.
    std::shared_ptr<UIView> view;
    std::optional<CGPoint> point;
    // Set only when an alert is up and offers a button with this text.
    std::optional<std::string> alertAction;
    std::optional<std::string> barButton;
    // Empty only when the request named nothing, which scroll reads as "any view that scrolls".
    std::string description;
};

// Finds the request's target on the key window. `required`: a request
// without id, text or point is an error (scroll may name none).
Result<Target> findTarget(const Request& request, bool required)
{
    auto window = UIWindow::keyWindow();
    if (!window)
        return inputError("there is no key window");
    Target target;
    // When a request carries several targets, "id" wins over "text", and both win over "point".
    if (auto id = stringField(request, "id")) {
        target.description = "id \"" + *id + "\"";
        target.view = UserInput::frontmostView(window, [&](const std::shared_ptr<UIView>& view) {
            return view->accessibilityIdentifier() == *id;
        });
        // Not checked here; the caller decides whether a bar button with this name exists.
        if (!target.view)
            target.barButton = *id;
        return target;
    }
    if (auto text = stringField(request, "text")) {
        target.description = "text \"" + *text + "\"";
        // A presented alert covers the screen: only its buttons can be touched.
        if (auto alert = topmostAlert(window)) {
            // While an alert is presented, text that is not one of its buttons is an error, even
            // if a view behind the alert shows that text.
            if (!alertOffers(*alert, *text))
                return inputError("no alert button with " + target.description);
            target.alertAction = *text;
            return target;
        }
        target.view = UserInput::frontmostView(window, [&](const std::shared_ptr<UIView>& view) { return showsText(view, *text); });
        if (!target.view)
            target.barButton = *text;
        return target;
    }
    if (auto field = request.find("point"); field != request.end()) {
        // Missing, boolean or non-finite coordinates become NaN, so {"x": 10} and {"x": 10, "y":
        // true} are both rejected.
        auto coordinate = [&](const char* name) -> double {
            auto value = field->second.find(name);
            auto number = value && !value->isBool() ? value->asDouble() : std::nullopt;
            return number && std::isfinite(*number) ? *number : NAN;
        };
        double px = coordinate("x"), py = coordinate("y");
        if (std::isnan(px) || std::isnan(py))
            return inputError("\"point\" must be {\"x\": number, \"y\": number}");
        target.point = CGPoint { px, py };
        target.description = "point (" + pointText(px) + ", " + pointText(py) + ")";
        return target;
    }
    // Only scroll passes false, and it gets an empty target with an empty description.
    if (required)
        return inputError("name a target: \"id\", \"text\" or \"point\"");
    return target;
}

// A view that takes no touches (a label, an image) passes a finger's touch to
// what lies under its centre, as hit testing does.
bool touch(const std::shared_ptr<UIView>& view, const std::function<bool(const std::shared_ptr<UIView>&)>& act,
    const std::function<bool(const std::shared_ptr<UIWindow>&, CGPoint)>& actAt)
{
    if (view->isUserInteractionEnabled())
        return act(view);
    // Uses the centre in window coordinates: a label with bounds 100 by 40 is touched at its own
    // (50, 20), converted to the window.
    CGPoint centre = view->convertPointTo({ view->bounds().midX(), view->bounds().midY() }, nullptr);
    return actAt(UIWindow::keyWindow(), centre);
}

Answer describe(const Target& target)
{
    Answer answer;
    // Only a view target names a class. Point, alert and bar button targets answer with no fields.
    if (target.view)
        answer["view"] = target.view->className();
    return answer;
}

Result<Answer> tap(const Request& request)
{
    auto found = findTarget(request, true);
    if (!found)
        return found.error();
    auto& target = found.value();
    bool taken = false;
    // findTarget sets only one of these fields. The bar button is tried last and has its own error
    // when no such button exists.
    if (target.alertAction)
        taken = UserInput::chooseAlertAction(*target.alertAction);
    else if (target.view)
        taken = touch(target.view, [](auto& view) { return UserInput::tap(view); },
            [](auto& window, CGPoint point) { return UserInput::tapAt(window, point); });
    else if (target.point)
        taken = UserInput::tapAt(UIWindow::keyWindow(), *target.point);
    else if (target.barButton) {
        if (!UserInput::tapBarButton(*target.barButton))
            return inputError("nothing on screen with " + target.description);
        taken = true;
    }
    if (!taken)
        return inputError("nothing takes a tap at " + target.description);
    return describe(target);
}

Result<Answer> longPress(const Request& request)
{
    auto found = findTarget(request, true);
    if (!found)
        return found.error();
    auto& target = found.value();
    // One second by default; 0 is accepted.
    auto seconds = numberField(request, "seconds").value_or(1.0);
    if (seconds < 0)
        return inputError("\"seconds\" must be 0 or more");
    bool taken = false;
    // An alert button target falls through with taken still false and is reported as taking no
    // long press.
    if (target.view)
        taken = touch(target.view, [&](auto& view) { return UserInput::longPress(view, Foundation::Seconds(seconds)); },
            [&](auto& window, CGPoint point) { return UserInput::longPressAt(window, point, Foundation::Seconds(seconds)); });
    else if (target.point)
        taken = UserInput::longPressAt(UIWindow::keyWindow(), *target.point, Foundation::Seconds(seconds));
    else if (target.barButton)
        return inputError("nothing on screen with " + target.description);
    if (!taken)
        return inputError("nothing takes a long press at " + target.description);
    return describe(target);
}

Result<Answer> type(const Request& request)
{
    auto text = stringField(request, "text");
    if (!text)
        return inputError("\"text\" must be a string");
    if (!UserInput::typeText(*text))
        return inputError("no text field is editing, or it refused the text");
    return Answer {};
}

Result<Answer> key(const Request& request)
{
    auto name = stringField(request, "key");
    // A missing "key" is nullopt, which equals neither name, so it reaches the final error.
    if (name == "return") {
        if (!UserInput::pressReturn())
            return inputError("no text field is editing to take \"return\"");
        return Answer {};
    }
    if (name == "backspace") {
        if (!UserInput::pressBackspace())
            return inputError("no text field is editing, or nothing is left to delete");
        return Answer {};
    }
    return inputError("\"key\" must be \"return\" or \"backspace\"");
}

Result<Answer> scroll(const Request& request)
{
    auto found = findTarget(request, false);
    if (!found)
        return found.error();
    auto& target = found.value();
    auto window = UIWindow::keyWindow();
    std::shared_ptr<UIView> view = target.view;
    // A view that takes no touches is replaced by whatever hit testing finds at its centre, for
    // example an enclosing scroll view.
    if (view && !view->isUserInteractionEnabled())
        view = window->hitTest(view->convertPointTo({ view->bounds().midX(), view->bounds().midY() }, nullptr));
    // A point target is hit tested directly. Alert and bar button targets have nothing that
    // scrolls.
    if (target.point)
        view = window->hitTest(*target.point);
    else if (target.barButton || target.alertAction)
        return inputError("nothing scrolls at " + target.description);
    // A missing or non-numeric dx or dy scrolls by 0 along that axis.
    CGPoint distance { numberField(request, "dx").value_or(0), numberField(request, "dy").value_or(0) };
    std::optional<CGPoint> offset;
    if (view) {
        offset = UserInput::scroll(view, distance);
    } else if (target.description.empty()) {
        // No target: the front-most view that scrolls.
        UserInput::frontmostView(window, [&](const std::shared_ptr<UIView>& candidate) {
            // The predicate scrolls as it tests, so the search stops at the front-most view that
            // accepted the scroll.
            offset = UserInput::scroll(candidate, distance);
            return offset.has_value();
        });
    }
    if (!offset)
        return inputError(target.description.empty() ? "nothing on screen scrolls" : "nothing scrolls at " + target.description);
    // The offset is the point that UserInput::scroll returned.
    return Answer { { "offset", Value::Dictionary { { "x", offset->x }, { "y", offset->y } } } };
}

Result<Answer> screenshot(const Request& request)
{
    auto path = stringField(request, "path");
    if (!path || path->empty())
        return inputError("\"path\" must name the PNG file to write");
    auto scale = numberField(request, "scale").value_or(1.0);
    // Scale must lie in (0, 4]: 0 and 5 are refused, 4 is accepted.
    if (scale <= 0 || scale > 4)
        return inputError("\"scale\" must be more than 0 and at most 4");
    auto window = UIWindow::keyWindow();
    if (!window)
        return inputError("there is no key window");
    // Layout is applied first, so the picture matches the current frames.
    window->layoutIfNeeded();
    UIGraphicsImageRendererFormat format;
    format.scale = scale;
    format.opaque = CoreGraphics::Opaque::Yes;
    auto renderer = UIGraphicsImageRenderer::create(window->bounds().size, format);
    auto png = renderer->pngData([&](UIGraphicsImageRendererContext& context) { renderInContext(*window, context.cgContext()); });
    if (!png)
        return inputError("the window could not be drawn as PNG");
    auto written = Foundation::writeFileAtomically(*path, std::string_view(reinterpret_cast<const char*>(png->data()), png->size()));
    if (!written)
        return inputError("cannot write " + *path + ": " + written.error().localizedDescription());
    // The pixel size is the window size times the scale, rounded: a window 390 points wide at
    // scale 3 gives 1170.
    return Answer {
        { "path", *path },
        { "width", std::lround(window->bounds().size.width * scale) },
        { "height", std::lround(window->bounds().size.height * scale) },
    };
}

} // namespace

void registerInputCommands(AutomationChannel& channel)
{
    // These names are the "cmd" values that requests use. Registering on a channel that already
    // has them replaces the earlier handlers.
    channel.registerCommand("tap", tap);
    channel.registerCommand("longPress", longPress);
    channel.registerCommand("type", type);
    channel.registerCommand("key", key);
    channel.registerCommand("scroll", scroll);
    channel.registerCommand("screenshot", screenshot);
}

} // namespace UIKit
