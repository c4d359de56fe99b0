/*
 * Converts a stored Value into the typed views, so a remote text, number or Bool can be read as
 * whichever kind the caller asks for.
 */
#include "AppBackend/RemoteConfigValue.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace AppBackend {

using Foundation::Value;

namespace {

std::string numberText(const Value& value)
{
    if (value.isBool())
        return *value.asBool() ? "true" : "false";
    if (value.isInteger())
        return std::to_string(*value.asInteger());
    char buffer[32];
    // With 17 significant digits the printed text reads back as the same double, e.g. 0.1 prints
    // as 0.10000000000000001.
    std::snprintf(buffer, sizeof buffer, "%.17g", *value.asDouble());
    return buffer;
}

// NSString.boolValue: skips leading white space, then '+'/'-' and zeros; true
// on Y, y, T, t or a digit 1-9.
bool textBool(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    while (i < text.size() && text[i] == '0')
        ++i;
    // Text that is empty or holds only spaces, a sign and zeros, e.g. "-000", is false.
    if (i >= text.size())
        return false;
    char c = text[i];
    // E.g. " +0042" is true (first non-zero is 4), "yes" and "True" are true, and "no" and "0.5"
    // are false.
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

} // namespace

bool RemoteConfigValue::boolValue() const
{
    if (auto b = m_value.asBool())
        return *b;
    if (auto* text = m_value.asString())
        return textBool(*text);
    if (auto* data = m_value.asData())
        return textBool(std::string(data->begin(), data->end()));
    return false;
}

Value RemoteConfigValue::numberValue() const
{
    if (m_value.isNumber())
        return m_value;
    std::string text;
    if (auto* string = m_value.asString())
        text = *string;
    else if (auto* data = m_value.asData())
        text = std::string(data->begin(), data->end());
    char* end = nullptr;
    double number = std::strtod(text.c_str(), &end);
    // Text with no leading number, e.g. "abc" or "", and results that are infinite or NaN give 0.
    if (end == text.c_str() || !std::isfinite(number))
        return Value(0);
    // Whole numbers below 9e15, which is under 2^53, convert exactly to an integer, e.g. "3.0"
    // gives 3; others, like "2.5" or 1e20, stay doubles.
    if (number == std::floor(number) && std::fabs(number) < 9.0e15)
        return Value(static_cast<long long>(number));
    return Value(number);
}

Foundation::Data RemoteConfigValue::dataValue() const
{
    if (auto* data = m_value.asData())
        return *data;
    // Values that are not data go through stringValue, so a number becomes the bytes of its text.
    auto text = stringValue();
    return Foundation::Data(text.begin(), text.end());
}

std::string RemoteConfigValue::stringValue() const
{
    if (auto* text = m_value.asString())
        return *text;
    if (auto* data = m_value.asData())
        return std::string(data->begin(), data->end());
    if (m_value.isNumber())
        return numberText(m_value);
    return {};
}

} // namespace AppBackend
