// Analytics: the app's analytics facade. One per process, Analytics::shared().
//
// logEvent records nothing, sends nothing and prints nothing: the screens call
// it at their user actions so that a real analytics back end could be plugged
// in by overriding it. Any thread.
#pragma once

#include "Foundation/Value.h"

#include <optional>
#include <string>

namespace Quillscope {

class Analytics {
public:
    static Analytics& shared();
    virtual ~Analytics() = default;

    virtual void logEvent(const std::string& name, const std::optional<Foundation::Value::Dictionary>& parameters = std::nullopt);

protected:
    Analytics() = default;
};

} // namespace Quillscope
