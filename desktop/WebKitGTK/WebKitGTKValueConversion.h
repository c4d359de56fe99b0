// Turning JavaScriptCore values (script-message bodies, evaluation results)
// into Foundation::Value, the way the platform bridges them to NSObject:
// a number that holds an integer becomes an integer, other numbers reals,
// booleans Bools, strings text, arrays arrays, plain objects dictionaries
// with text keys, null NSNull, undefined nothing.
//
// Page data is outside input: nesting beyond a fixed depth (cycles included)
// becomes NSNull, values past a fixed number of elements are left out, and
// values that cannot be bridged (functions, symbols) become NSNull inside
// containers and are reported as unsupported at the top. Main thread.
#pragma once

#include "Foundation/Value.h"

#include <jsc/jsc.h>

#include <optional>

namespace Desktop {

enum class JSValueBridging { bridged, undefinedValue, unsupported };

struct BridgedJSValue {
    JSValueBridging kind { JSValueBridging::undefinedValue };
    Foundation::Value value;
};

BridgedJSValue bridgeJSValue(JSCValue*);

} // namespace Desktop
