// Turning JavaScriptCore values (script-message bodies, evaluation results)
// into Foundation::Value, the way the platform bridges them to NSObject:
// a number that holds an integer becomes an integer, other numbers reals,
// booleans Bools, strings text, arrays arrays, plain objects dictionaries
// with text keys, null NSNull, undefined nothing.
//
// Page data is outside input, and one small value can stand for a huge one
// (an array whose members are the same array, twenty levels deep, is a few
// hundred bytes and a million leaves). So the work and the memory of one
// conversion are bounded by what it converts: every value visited and every
// byte of text copied counts, a shared reference each time it is reached.
// A string's length and an array's or object's size are checked before
// anything of them is copied. A value past its limits is refused whole
// (tooLarge), never cut short. Nesting beyond a fixed depth (cycles
// included) becomes NSNull; values that cannot be bridged (functions,
// symbols) become NSNull inside containers and are reported as unsupported
// at the top. Main thread.
#pragma once

#include "Foundation/Value.h"

#include <jsc/jsc.h>

#include <cstddef>
#include <optional>

namespace Desktop {

enum class JSValueBridging { bridged, undefinedValue, unsupported, tooLarge };

struct BridgedJSValue {
    JSValueBridging kind { JSValueBridging::undefinedValue };
    Foundation::Value value;
};

struct JSValueLimits {
    long values;        // values visited: containers, their members, scalars
    std::size_t bytes;  // text copied: strings and property names, in UTF-8
};

// Script messages: what the app's own scripts send is a handful of values
// ({ count: n }, the presentation request's six fields), so a message needs
// little more; anything larger is not one of them.
inline constexpr JSValueLimits scriptMessageLimits { 16, 8 * 1024 };
// Results of the app's evaluations: room for a page's worth of data.
inline constexpr JSValueLimits evaluationResultLimits { 100000, 16 * 1024 * 1024 };

BridgedJSValue bridgeJSValue(JSCValue*, const JSValueLimits& = evaluationResultLimits);

} // namespace Desktop
