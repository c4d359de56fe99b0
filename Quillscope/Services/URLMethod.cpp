/*
 * Maps each method case to its upper-case HTTP text and back; fromRawValue compares the text
 * against rawValue for each case in allCases order, so both directions rest on the one switch
 * below.
 */
#include "Services/URLMethod.h"

namespace Quillscope {

const std::array<URLMethod, 5>& URLMethod::allCases()
{
    static const std::array<URLMethod, 5> cases { GET, POST, DELETE, PUT, PATCH };
    return cases;
}

std::optional<URLMethod> URLMethod::fromRawValue(std::string_view text)
{
    for (auto method : allCases()) {
        if (method.rawValue() == text)
            return method;
    }
    return std::nullopt;
}

std::string URLMethod::rawValue() const
{
    switch (m_case) {
    case Case::GET: return "GET";
    case Case::POST: return "POST";
    case Case::DELETE: return "DELETE";
    case Case::PUT: return "PUT";
    case Case::PATCH: return "PATCH";
    }
    // Reached only for a Case value outside the five named cases, which gives an empty text.
    return {};
}

} // namespace Quillscope
