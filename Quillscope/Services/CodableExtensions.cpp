/*
 * Holds the non-template parts of the Codable helpers: the CodableError domain and codes, the
 * JSON-to-dictionary conversion, the digest formatting and the fingerprint failure line.
 */
#include "Services/CodableExtensions.h"

namespace Quillscope {

Foundation::Error makeError(CodableError error)
{
    // As the platform bridges a Swift error enumeration: its type as domain, the case's index as code.
    return Foundation::Error { CodableErrorDomain, long(error), {} };
}

bool isCodableError(const Foundation::Error& error, CodableError which)
{
    return error.domain == CodableErrorDomain && error.code == long(which);
}

Foundation::Result<Foundation::Value::Dictionary> dictionaryFromEncodedJSON(const Foundation::Data& json)
{
    // Fragments are allowed, so a top-level number or string parses and then fails the dictionary
    // check below with a bare error.
    auto object = Foundation::JSONSerialization::jsonObject(json, Foundation::JSONReadingOptions::FragmentsAllowed);
    if (!object)
        return object.error();
    if (auto* dictionary = object.value().asDictionary())
        return *dictionary;
    return Foundation::Error {};
}

std::string lowercaseHex(const CryptoKit::SHA256Digest& digest)
{
    std::string text;
    text.reserve(digest.size() * 2);
    char pair[3];
    for (auto byte : digest) {
        // Writes two digits per byte, so 0x0a becomes "0a"; the third char holds snprintf's
        // terminator.
        std::snprintf(pair, sizeof pair, "%02x", unsigned(byte));
        text += pair;
    }
    return text;
}

void logFingerprintEncodingError(const Foundation::Error& error)
{
    Foundation::print("Error encoding DevoreVezid: " + error.description());
}

} // namespace Quillscope
