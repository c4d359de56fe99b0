/*
 * Turns the text of one nib property into a boolean, number, integer, point, size, rectangle,
 * insets or choice index. Each converter returns the parsed value or calls fail(), which stops the
 * app naming the origin, the property, the text as written and what was expected. The geometry
 * converters share numbers(), which splits the text into words and parses each one as a finite
 * double.
 */
#include "UIKit/NibValue.h"

#include "Foundation/Check.h"

#include <charconv>
#include <cmath>

namespace UIKit {

namespace {

// Accepts only text that from_chars consumes entirely and that is finite: "12.5px", "inf" and ""
// are all rejected.
bool parseDouble(std::string_view text, double& out)
{
    if (text.empty())
        return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

// Splits on runs of spaces, commas, tabs and newlines, so "0, 0  375 667" gives four words and
// empty text gives none.
std::vector<std::string_view> words(std::string_view text)
{
    std::vector<std::string_view> result;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == ',' || text[i] == '\t' || text[i] == '\n'))
            ++i;
        std::size_t start = i;
        while (i < text.size() && !(text[i] == ' ' || text[i] == ',' || text[i] == '\t' || text[i] == '\n'))
            ++i;
        if (i > start)
            result.push_back(text.substr(start, i - start));
    }
    return result;
}

} // namespace

void NibValue::fail(const std::string& expected) const
{
    Foundation::fatalError("Nib " + m_origin + ": property '" + m_name + "' has the value \"" + m_text + "\", expected "
                           + expected);
}

bool NibValue::toBool() const
{
    if (m_text == "true" || m_text == "YES")
        return true;
    if (m_text == "false" || m_text == "NO")
        return false;
    fail("true or false");
}

double NibValue::toDouble() const
{
    double value = 0;
    if (!parseDouble(m_text, value))
        fail("a number");
    return value;
}

long NibValue::toInteger() const
{
    long value = 0;
    auto [end, error] = std::from_chars(m_text.data(), m_text.data() + m_text.size(), value);
    // Out-of-range values and trailing characters fail as well as empty text.
    if (m_text.empty() || error != std::errc() || end != m_text.data() + m_text.size())
        fail("an integer");
    return value;
}

std::vector<double> NibValue::numbers(std::size_t count, const char* what) const
{
    auto parts = words(m_text);
    std::vector<double> result(count);
    // A wrong word count fails before any word is parsed.
    if (parts.size() != count)
        fail(what);
    for (std::size_t i = 0; i < count; ++i) {
        if (!parseDouble(parts[i], result[i]))
            fail(what);
    }
    return result;
}

CoreGraphics::CGPoint NibValue::toPoint() const
{
    auto n = numbers(2, "two numbers \"x y\"");
    return { n[0], n[1] };
}

CoreGraphics::CGSize NibValue::toSize() const
{
    auto n = numbers(2, "two numbers \"width height\"");
    return { n[0], n[1] };
}

CoreGraphics::CGRect NibValue::toRect() const
{
    auto n = numbers(4, "four numbers \"x y width height\"");
    return CoreGraphics::CGRect::make(n[0], n[1], n[2], n[3]);
}

NibEdgeInsets NibValue::toInsets() const
{
    auto n = numbers(4, "four numbers \"top left bottom right\"");
    return { n[0], n[1], n[2], n[3] };
}

std::size_t NibValue::toChoice(const std::vector<std::string>& choices) const
{
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (choices[i] == m_text)
            return i;
    }
    std::string list;
    // Joins the choices with commas for the message, e.g. "one of left, center, right".
    for (auto& choice : choices)
        list += (list.empty() ? "" : ", ") + choice;
    fail("one of " + list);
}

} // namespace UIKit
