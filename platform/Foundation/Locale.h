// Locale: a language and region for formatting, held by value (ICU locale id).
//
// current() is the process's locale: ICU's default, which comes from the
// environment (LC_ALL, LC_MESSAGES, LANG) unless a host or test replaced it
// with setCurrent(). Main-thread code reads it; setCurrent() is for start-up.
#pragma once

#include <string>

namespace Foundation {

class Locale {
public:
    explicit Locale(std::string identifier) : m_identifier(std::move(identifier)) { }

    static Locale current();
    // Replaces the process's locale (ICU's default) from now on.
    static void setCurrent(const Locale&);

    // "en_US", "de_DE", ... as ICU canonicalises it.
    const std::string& identifier() const { return m_identifier; }

    bool operator==(const Locale&) const = default;

private:
    std::string m_identifier;
};

} // namespace Foundation
