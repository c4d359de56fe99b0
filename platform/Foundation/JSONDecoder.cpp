/*
 * Builds the decoding error and parses bytes without exceptions for JSONDecoder::decode.
 */
#include "Foundation/JSONDecoder.h"

namespace Foundation {

Error JSONDecoder::dataCorrupted(const std::string& reason)
{
    auto error = Error::make("NSCocoaErrorDomain", DataCorruptedErrorCode,
        "The data couldn’t be read because it isn’t in the correct format.");
    error.userInfo["NSDebugDescription"] = reason;
    return error;
}

Result<nlohmann::json> JSONDecoder::parse(const Data& data)
{
    // With exceptions turned off, invalid or empty input yields a discarded value instead of
    // throwing.
    auto tree = nlohmann::json::parse(data.begin(), data.end(), nullptr, false);
    if (tree.is_discarded())
        return dataCorrupted("The given data was not valid JSON.");
    return tree;
}

} // namespace Foundation
