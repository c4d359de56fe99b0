/*
 * Parses a format string into one of two forms and evaluates it. A key comparison keeps the key
 * and the argument; a MATCHES test compiles the argument into an NSRegularExpression. make sets
 * exactly one of m_comparison or m_expression, and each evaluate overload checks for its own form
 * and stops the program on the other.
 */
#include "Foundation/NSPredicate.h"

#include "Foundation/Check.h"

#include <regex>

namespace Foundation {

std::shared_ptr<NSPredicate> NSPredicate::make(std::string_view format, Value argument)
{
    static const std::regex s_matchesFormat(R"(^\s*SELF\s+MATCHES\s+%@\s*$)");
    static const std::regex s_comparisonFormat(R"(^\s*([A-Za-z_][A-Za-z0-9_]*)\s*==?\s*%@\s*$)");
    std::shared_ptr<NSPredicate> predicate(new NSPredicate);
    std::match_results<std::string_view::const_iterator> parts;
    // The comparison form is tried first. Its second "=" is optional, so "name == %@" and "name =
    // %@" both give the key "name".
    if (std::regex_match(format.begin(), format.end(), parts, s_comparisonFormat)) {
        predicate->m_comparison = Comparison { parts[1].str(), std::move(argument) };
        return predicate;
    }
    QS_CHECK(std::regex_match(format.begin(), format.end(), s_matchesFormat), "NSPredicate: unable to parse the format string");
    QS_CHECK(argument.isString(), "NSPredicate: MATCHES needs a text argument");
    auto expression = NSRegularExpression::make(*argument.asString());
    QS_CHECK(expression.ok(), "NSPredicate: can't do regex matching, reason: invalid pattern");
    predicate->m_expression = std::move(expression).value();
    return predicate;
}

bool NSPredicate::evaluate(std::string_view object) const
{
    QS_CHECK(m_expression, "NSPredicate: a comparison evaluated on a text");
    return m_expression->matchesWholeText(object);
}

bool NSPredicate::evaluate(const Value::Dictionary& object) const
{
    QS_CHECK(m_comparison, "NSPredicate: MATCHES evaluated on an object");
    auto found = object.find(m_comparison->key);
    // A missing key compares as a default-constructed Value against the stored argument.
    const Value& value = found == object.end() ? Value() : found->second;
    return value == m_comparison->value;
}

const std::string& NSPredicate::pattern() const
{
    // A static empty string lets the returned reference stay valid for a comparison predicate.
    static const std::string none;
    return m_expression ? m_expression->pattern() : none;
}

} // namespace Foundation
