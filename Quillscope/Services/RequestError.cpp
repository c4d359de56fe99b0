/*
 * Converts a RequestError to a Foundation::Error whose code is the case's position, and reads such
 * an error back.
 */
#include "Services/RequestError.h"

namespace Quillscope {

Foundation::Error RequestError::error() const
{
    // Codes run from timeOut = 0 to invalidData = 10; the optional text is dropped.
    return Foundation::Error { domain, long(m_case), {} };
}

std::optional<RequestError> RequestError::from(const Foundation::Error& error)
{
    // The range check relies on invalidData being the last case; any other domain or code yields
    // nullopt.
    if (error.domain != domain || error.code < 0 || error.code > long(Case::invalidData))
        return std::nullopt;
    return RequestError(Case(error.code), std::nullopt);
}

} // namespace Quillscope
