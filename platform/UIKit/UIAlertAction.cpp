/*
 * Creates alert actions through the private constructor and names their styles for the automation
 * dump.
 */
#include "UIKit/UIAlertAction.h"

#include "UIKit/MainThread.h"

namespace UIKit {

std::shared_ptr<UIAlertAction> UIAlertAction::create(std::optional<std::string> title, Style style, Handler handler)
{
    requireMainThread("UIAlertAction.init");
    return std::shared_ptr<UIAlertAction>(new UIAlertAction(std::move(title), style, std::move(handler)));
}

std::string UIAlertAction::styleName(Style style)
{
    switch (style) {
    case Style::defaultStyle:
        return "default";
    case Style::cancel:
        return "cancel";
    case Style::destructive:
        return "destructive";
    }
    // Reached only by a Style value outside the three enumerators, for example one cast from an
    // integer.
    return "default";
}

} // namespace UIKit
