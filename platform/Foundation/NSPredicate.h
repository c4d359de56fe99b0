// NSPredicate: a condition on an object, made from a format string.
//
// Only the form the app uses is understood: "SELF MATCHES %@" with one text
// argument, an ICU regular expression that must match the whole text (as if
// it were anchored at both ends). Any other format, or a pattern ICU rejects,
// is a programmer error and stops the program, as the platform raises an
// exception for it.
//
// Matching never runs away: a pattern that backtracks without end on some
// input gives up after a bounded amount of work and counts as no match.
// A predicate is immutable once made and may be evaluated on any thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace Foundation {

class NSPredicate {
public:
    // `format` is "SELF MATCHES %@" (spaces around the words are free);
    // `argument` stands in for %@.
    static std::shared_ptr<NSPredicate> make(std::string_view format, std::string argument);

    // evaluate(with:) on a text object. Invalid UTF-8 is read with U+FFFD in
    // place of the bad bytes.
    bool evaluate(std::string_view object) const;

    const std::string& pattern() const { return m_pattern; }
    ~NSPredicate();

private:
    NSPredicate() = default;
    std::string m_pattern;
    struct Compiled;
    std::unique_ptr<Compiled> m_compiled;
};

} // namespace Foundation
