// Scanner: reads numbers from the front of a text, as NSScanner does.
//
// Before each scan the scanner skips white space and newlines (its default
// characters to be skipped). A failed scan leaves the position where it was.
// A value; use it on one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace Foundation {

class Scanner {
public:
    explicit Scanner(std::string text) : m_text(std::move(text)) { }

    // scanHexLongLong: / scanHexInt64: hexadecimal digits of either case,
    // after an optional "0x" or "0X"; stops at the first other character. A
    // value beyond 64 bits reads as UINT64_MAX (all its digits are consumed).
    // nullopt when no digit can be read.
    std::optional<std::uint64_t> scanHexInt64();

    bool isAtEnd() const;
    // The position in the text, in bytes.
    std::size_t currentIndex() const { return m_index; }

private:
    std::size_t skipped() const;

    std::string m_text;
    std::size_t m_index { 0 };
};

} // namespace Foundation
