#include "Foundation/NSPredicate.h"

#include "Foundation/Check.h"

#include <unicode/uregex.h>
#include <unicode/utext.h>

#include <regex>

namespace Foundation {

namespace {

// ICU counts match work in ticks of its own, each about a millisecond; this
// bound is far beyond what any sane match of a typed address needs.
constexpr int32_t s_matchTimeLimit = 1000;

} // namespace

struct NSPredicate::Compiled {
    URegularExpression* regex { nullptr };
    ~Compiled()
    {
        if (regex)
            uregex_close(regex);
    }
};

NSPredicate::~NSPredicate() = default;

std::shared_ptr<NSPredicate> NSPredicate::make(std::string_view format, std::string argument)
{
    static const std::regex s_matchesFormat(R"(^\s*SELF\s+MATCHES\s+%@\s*$)");
    QS_CHECK(std::regex_match(format.begin(), format.end(), s_matchesFormat),
        "NSPredicate: unable to parse the format string");

    std::shared_ptr<NSPredicate> predicate(new NSPredicate);
    predicate->m_pattern = std::move(argument);
    predicate->m_compiled = std::make_unique<Compiled>();

    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    UText* patternText = utext_openUTF8(nullptr, predicate->m_pattern.data(), int64_t(predicate->m_pattern.size()), &status);
    predicate->m_compiled->regex = uregex_openUText(patternText, 0, &parseError, &status);
    utext_close(patternText);
    QS_CHECK(U_SUCCESS(status), "NSPredicate: can't do regex matching, reason: invalid pattern");
    return predicate;
}

bool NSPredicate::evaluate(std::string_view object) const
{
    UErrorCode status = U_ZERO_ERROR;
    // A clone per evaluation keeps the compiled pattern shareable across threads.
    URegularExpression* regex = uregex_clone(m_compiled->regex, &status);
    if (U_FAILURE(status))
        return false;
    uregex_setTimeLimit(regex, s_matchTimeLimit, &status);
    UText* text = utext_openUTF8(nullptr, object.data(), int64_t(object.size()), &status);
    uregex_setUText(regex, text, &status);
    bool matched = U_SUCCESS(status) && uregex_matches(regex, 0, &status);
    if (U_FAILURE(status))
        matched = false; // includes U_REGEX_TIME_OUT
    uregex_close(regex);
    utext_close(text);
    return matched;
}

} // namespace Foundation
