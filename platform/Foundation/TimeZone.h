// TimeZone: a time zone by its tz-database name, held by value.
//
// current() is the process's zone (ICU's default, from TZ or the system)
// unless setDefault() replaced it, as the platform's settable default zone.
#pragma once

#include <optional>
#include <string>

namespace Foundation {

class TimeZone {
public:
    // nullopt when the name is not a known zone.
    static std::optional<TimeZone> named(const std::string& identifier);
    static TimeZone utc();
    static TimeZone current();
    static void setDefault(const TimeZone&);

    const std::string& identifier() const { return m_identifier; }

    bool operator==(const TimeZone&) const = default;

private:
    explicit TimeZone(std::string identifier) : m_identifier(std::move(identifier)) { }
    std::string m_identifier;
};

} // namespace Foundation
