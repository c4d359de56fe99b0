/*
 * A Converter walks a JavaScriptCore value recursively, and bridgeJSValue maps what it ends with
 * to a JSValueBridging kind. Each visit first takes one unit from the value budget through
 * spend(), and strings and property names take bytes. Once a spend or a size pre-check fails,
 * m_refused stays set and later steps return default Values, so a caller must read refused()
 * before trusting the result. A nullopt result marks something that cannot be bridged; containers
 * store a default Value in its place.
 */
#include "WebKitGTK/WebKitGTKValueConversion.h"

#include "WebKitGTK/GRefPtr.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace Desktop {

namespace {

// Arrays and objects are not entered at this depth or below it. A cyclic array reaches this depth,
// and its innermost members become default Values instead of recursing forever.
constexpr int s_maxDepth = 32;

class Converter {
public:
    explicit Converter(const JSValueLimits& limits)
        : m_values(limits.values)
        , m_bytes(limits.bytes)
    {
    }

    bool refused() const { return m_refused; }

    std::optional<Foundation::Value> convert(JSCValue* value, int depth)
    {
        // This charge comes before the type tests, so null, undefined and functions each count as
        // one value too. A refused visit yields a default Value rather than nullopt, so refusal is
        // reported only through the flag.
        if (!spend(1, 0))
            return Foundation::Value();
        if (jsc_value_is_undefined(value) || jsc_value_is_null(value))
            return Foundation::Value();
        if (jsc_value_is_boolean(value))
            return Foundation::Value(bool(jsc_value_to_boolean(value)));
        if (jsc_value_is_number(value)) {
            double number = jsc_value_to_double(value);
            // 2^63 itself is out of range for int64.
            constexpr double limit = 9223372036854775808.0;
            // Example: 3.0 becomes integer 3, while 3.5 stays a double. -2^63 passes as an
            // integer, but 2^63, NaN and infinity stay doubles.
            if (std::isfinite(number) && std::trunc(number) == number && number >= -limit && number < limit)
                return Foundation::Value(static_cast<long long>(number));
            return Foundation::Value(number);
        }
        if (jsc_value_is_string(value))
            return convertString(value);
        if (jsc_value_is_function(value))
            return std::nullopt;
        // This test comes after the scalar and function cases, so scalars convert at any depth and
        // only containers are cut off.
        if (depth >= s_maxDepth)
            return Foundation::Value();
        if (jsc_value_is_array(value))
            return convertArray(value, depth);
        if (jsc_value_is_object(value))
            return convertObject(value, depth);
        return std::nullopt;
    }

private:
    bool spend(double values, double bytes)
    {
        // After one refusal every later spend fails as well, so nothing more is charged or copied.
        // The amounts are doubles so that a huge length is compared without being narrowed first.
        if (m_refused || values > double(m_values) || bytes > double(m_bytes)) {
            m_refused = true;
            return false;
        }
        m_values -= long(values);
        m_bytes -= std::size_t(bytes);
        return true;
    }

    // The string's length in UTF-16 units, read through a String object of
    // the value's own context, so a long string is refused before it is copied.
    static double stringLength(JSCValue* value)
    {
        auto constructor = adoptGRef(jsc_context_get_value(jsc_value_get_context(value), "String"));
        // If the length cannot be reached by any of these steps, the result is infinity, which the
        // caller treats as too long.
        if (!constructor || !jsc_value_is_constructor(constructor.get()))
            return std::numeric_limits<double>::infinity();
        auto wrapper = adoptGRef(jsc_value_constructor_call(constructor.get(), JSC_TYPE_VALUE, value, G_TYPE_NONE));
        if (!wrapper || !jsc_value_is_object(wrapper.get()))
            return std::numeric_limits<double>::infinity();
        auto length = adoptGRef(jsc_value_object_get_property(wrapper.get(), "length"));
        return length && jsc_value_is_number(length.get()) ? jsc_value_to_double(length.get()) : std::numeric_limits<double>::infinity();
    }

    std::optional<Foundation::Value> convertString(JSCValue* value)
    {
        // Every UTF-16 unit is at least one byte of UTF-8.
        if (stringLength(value) > double(m_bytes)) {
            m_refused = true;
            return Foundation::Value();
        }
        // The pre-check only bounds the UTF-8 size from below. The real byte count is charged
        // after copying, and a multi-byte string can still be refused at that point.
        gchar* text = jsc_value_to_string(value);
        std::string copied(text ? text : "");
        g_free(text);
        if (!spend(0, double(copied.size())))
            return Foundation::Value();
        return Foundation::Value(std::move(copied));
    }

    std::optional<Foundation::Value> convertArray(JSCValue* value, int depth)
    {
        auto lengthValue = adoptGRef(jsc_value_object_get_property(value, "length"));
        // A missing length counts as zero. A NaN length also fails the next test, so both cases
        // give an empty array.
        double length = lengthValue ? jsc_value_to_double(lengthValue.get()) : 0;
        Foundation::Value::Array array;
        if (!(length > 0))
            return Foundation::Value(std::move(array));
        // Each member is at least one value more.
        if (length > double(m_values)) {
            m_refused = true;
            return Foundation::Value();
        }
        auto count = static_cast<unsigned>(length);
        array.reserve(count);
        // The loop stops at the first refusal. Holes and unbridgeable members become default
        // Values, so the members keep their indices.
        for (unsigned i = 0; i < count && !m_refused; ++i) {
            auto element = adoptGRef(jsc_value_object_get_property_at_index(value, i));
            auto bridged = convert(element.get(), depth + 1);
            array.push_back(bridged ? std::move(*bridged) : Foundation::Value());
        }
        return Foundation::Value(std::move(array));
    }

    std::optional<Foundation::Value> convertObject(JSCValue* value, int depth)
    {
        Foundation::Value::Dictionary dictionary;
        gchar** names = jsc_value_object_enumerate_properties(value);
        std::size_t count = names ? g_strv_length(names) : 0;
        // The name count is checked against the value budget before any name is copied. On refusal
        // the dictionary stays empty, and the names are still freed below.
        if (count > std::size_t(m_values)) {
            m_refused = true;
        } else {
            for (gchar** name = names; name && *name && !m_refused; ++name) {
                // Each key's UTF-8 length is charged before its property is read.
                if (!spend(0, double(std::strlen(*name))))
                    break;
                auto property = adoptGRef(jsc_value_object_get_property(value, *name));
                auto bridged = convert(property.get(), depth + 1);
                dictionary.emplace(*name, bridged ? std::move(*bridged) : Foundation::Value());
            }
        }
        g_strfreev(names);
        return Foundation::Value(std::move(dictionary));
    }

    long m_values;
    std::size_t m_bytes;
    bool m_refused { false };
};

} // namespace

BridgedJSValue bridgeJSValue(JSCValue* value, const JSValueLimits& limits)
{
    // A null pointer or undefined returns here, without creating a Converter or spending any
    // budget.
    if (!value || jsc_value_is_undefined(value))
        return { JSValueBridging::undefinedValue, {} };
    Converter converter(limits);
    auto bridged = converter.convert(value, 0);
    // Refusal is checked first because a refused conversion can still return a partial Value.
    if (converter.refused())
        return { JSValueBridging::tooLarge, {} };
    if (!bridged)
        return { JSValueBridging::unsupported, {} };
    return { JSValueBridging::bridged, std::move(*bridged) };
}

} // namespace Desktop
