// Codable helpers: decoding from optional bytes, encoding to bytes, to a JSON
// dictionary and to a SHA-256 fingerprint of a value's JSON form.
//
// A Decodable/Encodable type is one the platform's JSONDecoder/JSONEncoder
// take (see Foundation/JSONEncoder.h). Nothing here keeps state; any thread.
// Every call that needs an encoder of its own makes a new default one.
#pragma once

#include "CryptoKit/SHA256.h"
#include "Foundation/Console.h"
#include "Foundation/JSONDecoder.h"
#include "Foundation/JSONEncoder.h"
#include "Foundation/JSONSerialization.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace Quillscope {

// Decoding was asked for data that is absent.
enum class CodableError { invalidData };

inline constexpr const char* CodableErrorDomain = "Quillscope.CodableError";
Foundation::Error makeError(CodableError);
// Whether the error is that CodableError case.
bool isCodableError(const Foundation::Error&, CodableError);

// Decodable.decode(using:from:): CodableError::invalidData for absent bytes
// (the decoder is not asked), otherwise the decoder's answer, errors unchanged.
template<typename T>
Foundation::Result<T> DecodableDecode(const Foundation::JSONDecoder& decoder, const std::optional<Foundation::Data>& data)
{
    if (!data)
        return makeError(CodableError::invalidData);
    return decoder.decode<T>(*data);
}

// Decodable.decodeArray(using:from:): the same for a list of T.
template<typename T>
Foundation::Result<std::vector<T>> DecodableDecodeArray(const Foundation::JSONDecoder& decoder,
                                                        const std::optional<Foundation::Data>& data)
{
    return DecodableDecode<std::vector<T>>(decoder, data);
}

// Encodable.encoded(using:): the encoder's bytes, errors unchanged.
template<typename T>
Foundation::Result<Foundation::Data> encoded(const T& value, const Foundation::JSONEncoder& encoder)
{
    return encoder.encode(value);
}

// The parsed JSON object when it is a dictionary; a bare error (no domain,
// code 0) for any other top-level value.
Foundation::Result<Foundation::Value::Dictionary> dictionaryFromEncodedJSON(const Foundation::Data& json);

// Encodable.asDictionary.
template<typename T>
Foundation::Result<Foundation::Value::Dictionary> asDictionary(const T& value)
{
    auto bytes = Foundation::JSONEncoder().encode(value);
    if (!bytes)
        return bytes.error();
    return dictionaryFromEncodedJSON(bytes.value());
}

// The 64 lower-case hexadecimal digits of a digest.
std::string lowercaseHex(const CryptoKit::SHA256Digest&);
// The "Error encoding DevoreVezid: " line for a failed fingerprint.
void logFingerprintEncodingError(const Foundation::Error&);

// Encodable.sha256: the SHA-256 of the value's default JSON encoding as 64
// lower-case hex digits; the empty text (after a console line) when the value
// does not encode.
template<typename T>
std::string sha256(const T& value)
{
    auto bytes = Foundation::JSONEncoder().encode(value);
    if (!bytes) {
        logFingerprintEncodingError(bytes.error());
        return {};
    }
    CryptoKit::SHA256 hash;
    hash.update(bytes.value());
    return lowercaseHex(hash.finalize());
}

} // namespace Quillscope
