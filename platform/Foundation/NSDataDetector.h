// NSDataDetector: finds links in free text (web addresses, bare domain names
// and e-mail addresses), built on ICU regular expressions with their bounded
// matching time.
//
// A link's URL is the address as written when it names its scheme
// ("https://..."), "http://" in front of a bare domain ("www.example.com",
// "example.org/page"), and "mailto:" in front of an e-mail address. Trailing
// punctuation that ends a sentence (. , ; : ! ? quotes) and an unbalanced
// closing bracket are not part of a link. Bytes outside ASCII in an address
// are percent-encoded in its URL; a match whose address still does not form a
// URL carries none.
//
// Only links are detected; asking for another kind of data is an error, as on
// a system that cannot detect it. Immutable; any thread.
#pragma once

#include "Foundation/NSRegularExpression.h"

namespace Foundation {

class NSDataDetector {
public:
    enum class CheckingType : unsigned { link = 1 << 5 };

    static Result<std::shared_ptr<NSDataDetector>> make(CheckingType types);

    std::vector<NSTextCheckingResult> matches(std::string_view text, NSRange range) const;

private:
    explicit NSDataDetector(std::shared_ptr<NSRegularExpression> candidates) : m_candidates(std::move(candidates)) { }
    std::shared_ptr<NSRegularExpression> m_candidates;
};

} // namespace Foundation
