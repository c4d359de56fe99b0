// NSPredicate: a condition on an object, made from a format string and one
// argument that stands in for %@.
//
// Two forms are understood (spaces between the parts are free):
//   "SELF MATCHES %@"   the argument is an ICU regular expression that must
//                       match the whole text (as if anchored at both ends);
//   "key = %@" / "key == %@"
//                       the object's value for the key equals the argument
//                       exactly (texts byte for byte, so letter case counts);
//                       a null argument matches an absent value.
// Any other format, or a pattern ICU rejects, is a programmer error and stops
// the program, as the platform raises an exception for it. The argument is
// always a value, never part of the format, so it cannot change what the
// predicate tests (Core Data binds it as a query parameter).
//
// Matching never runs away: a pattern that backtracks without end on some
// input gives up after a bounded amount of work and counts as no match (the
// bound NSRegularExpression keeps, on which this is built).
// A predicate is immutable once made and may be evaluated on any thread.
#pragma once

#include "Foundation/NSRegularExpression.h"
#include "Foundation/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Foundation {

class NSPredicate {
public:
    struct Comparison {
        std::string key;
        Value value;
    };

    static std::shared_ptr<NSPredicate> make(std::string_view format, Value argument);

    // evaluate(with:) on a text object, for the MATCHES form. Invalid UTF-8 is
    // read with U+FFFD in place of the bad bytes.
    bool evaluate(std::string_view object) const;
    // evaluate(with:) on an object given as its values by key, for the comparison form.
    bool evaluate(const Value::Dictionary& object) const;

    // The comparison form's key and value; nullopt for MATCHES.
    const std::optional<Comparison>& comparison() const { return m_comparison; }
    // The MATCHES form's pattern (empty for a comparison).
    const std::string& pattern() const;

private:
    NSPredicate() = default;
    std::shared_ptr<NSRegularExpression> m_expression;
    std::optional<Comparison> m_comparison;
};

} // namespace Foundation
