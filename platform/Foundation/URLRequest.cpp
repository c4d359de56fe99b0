/*
 * Keeps header fields in a std::map whose keys stay in the case first written, while every lookup
 * goes through a linear case-insensitive scan, so "content-type" and "Content-Type" reach one
 * entry.
 */
#include "Foundation/URLRequest.h"

#include <strings.h>

namespace Foundation {

// Compares every entry with strcasecmp, since the map orders its keys case-sensitively and its own
// find would miss "accept" when "Accept" is stored.
std::map<std::string, std::string>::iterator HTTPHeaderFields::find(const std::string& name)
{
    for (auto it = m_fields.begin(); it != m_fields.end(); ++it) {
        if (strcasecmp(it->first.c_str(), name.c_str()) == 0)
            return it;
    }
    return m_fields.end();
}

std::map<std::string, std::string>::const_iterator HTTPHeaderFields::find(const std::string& name) const
{
    for (auto it = m_fields.begin(); it != m_fields.end(); ++it) {
        if (strcasecmp(it->first.c_str(), name.c_str()) == 0)
            return it;
    }
    return m_fields.end();
}

// A nullopt value removes the field; otherwise an existing field keeps the case of its name and
// only its value is replaced.
void HTTPHeaderFields::set(const std::string& name, std::optional<std::string> value)
{
    auto it = find(name);
    if (!value) {
        if (it != m_fields.end())
            m_fields.erase(it);
        return;
    }
    if (it != m_fields.end())
        it->second = std::move(*value);
    else
        m_fields.emplace(name, std::move(*value));
}

void HTTPHeaderFields::add(const std::string& name, const std::string& value)
{
    auto it = find(name);
    if (it != m_fields.end())
        it->second += ", " + value;
    else
        m_fields.emplace(name, value);
}

std::optional<std::string> HTTPHeaderFields::value(const std::string& name) const
{
    auto it = find(name);
    if (it == m_fields.end())
        return std::nullopt;
    return it->second;
}

} // namespace Foundation
