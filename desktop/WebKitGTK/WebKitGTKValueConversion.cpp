#include "WebKitGTK/WebKitGTKValueConversion.h"

#include <cmath>
#include <limits>

namespace Desktop {

namespace {

constexpr int s_maxDepth = 32;
// Elements and properties bridged per value, all levels together; the rest
// of a larger array or object is left out.
constexpr long s_maxElements = 1 << 20;

std::optional<Foundation::Value> bridge(JSCValue* value, int depth, long& budget)
{
    if (jsc_value_is_undefined(value) || jsc_value_is_null(value))
        return Foundation::Value();
    if (jsc_value_is_boolean(value))
        return Foundation::Value(bool(jsc_value_to_boolean(value)));
    if (jsc_value_is_number(value)) {
        double number = jsc_value_to_double(value);
        // 2^63 itself is out of range for int64.
        constexpr double limit = 9223372036854775808.0;
        if (std::isfinite(number) && std::trunc(number) == number && number >= -limit && number < limit)
            return Foundation::Value(static_cast<long long>(number));
        return Foundation::Value(number);
    }
    if (jsc_value_is_string(value)) {
        gchar* text = jsc_value_to_string(value);
        Foundation::Value result(std::string(text ? text : ""));
        g_free(text);
        return result;
    }
    if (jsc_value_is_function(value))
        return std::nullopt;
    if (depth >= s_maxDepth)
        return Foundation::Value();
    if (jsc_value_is_array(value)) {
        JSCValue* lengthValue = jsc_value_object_get_property(value, "length");
        double length = jsc_value_to_double(lengthValue);
        g_object_unref(lengthValue);
        Foundation::Value::Array array;
        if (!(length > 0))
            return Foundation::Value(std::move(array));
        auto count = static_cast<unsigned>(std::min<double>(length, std::numeric_limits<unsigned>::max()));
        array.reserve(std::min<long>(count, budget));
        for (unsigned i = 0; i < count && budget > 0; ++i, --budget) {
            JSCValue* element = jsc_value_object_get_property_at_index(value, i);
            auto bridged = bridge(element, depth + 1, budget);
            g_object_unref(element);
            array.push_back(bridged ? std::move(*bridged) : Foundation::Value());
        }
        return Foundation::Value(std::move(array));
    }
    if (jsc_value_is_object(value)) {
        Foundation::Value::Dictionary dictionary;
        gchar** names = jsc_value_object_enumerate_properties(value);
        for (gchar** name = names; name && *name && budget > 0; ++name, --budget) {
            JSCValue* property = jsc_value_object_get_property(value, *name);
            auto bridged = bridge(property, depth + 1, budget);
            g_object_unref(property);
            dictionary.emplace(*name, bridged ? std::move(*bridged) : Foundation::Value());
        }
        g_strfreev(names);
        return Foundation::Value(std::move(dictionary));
    }
    return std::nullopt;
}

} // namespace

BridgedJSValue bridgeJSValue(JSCValue* value)
{
    if (!value || jsc_value_is_undefined(value))
        return { JSValueBridging::undefinedValue, {} };
    long budget = s_maxElements;
    auto bridged = bridge(value, 0, budget);
    if (!bridged)
        return { JSValueBridging::unsupported, {} };
    return { JSValueBridging::bridged, std::move(*bridged) };
}

} // namespace Desktop
