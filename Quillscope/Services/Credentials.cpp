#include "Services/Credentials.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace Quillscope {

std::string Credentials::authorizationValue() const
{
    // Full lower-casing, as the platform's: "BEARER" and "Bearer" are one type.
    std::string type;
    icu::UnicodeString::fromUTF8(tokenType).toLower(icu::Locale::getRoot()).toUTF8String(type);
    if (type == "bearer")
        return "Bearer " + accessToken;
    return accessToken;
}

} // namespace Quillscope
