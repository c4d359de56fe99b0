#include "Services/Credentials.h"

#include "Foundation/UnicodeText.h"

namespace Quillscope {

std::string Credentials::authorizationValue() const
{
    // Full lower-casing, as the platform's: "BEARER" and "Bearer" are one type.
    if (Foundation::lowercased(tokenType) == "bearer")
        return "Bearer " + accessToken;
    return accessToken;
}

} // namespace Quillscope
