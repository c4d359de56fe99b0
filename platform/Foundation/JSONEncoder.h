// JSONEncoder: Codable values to JSON bytes, on nlohmann-json.
//
// Codable values (see Codable.h) to compact JSON. JSON objects are ordered
// maps here, so keys come out sorted: equal values always give
// byte-for-byte equal JSON.
//
// Like the platform's encoder, encoding fails with an error (domain
// NSCocoaErrorDomain, code 4866) for what JSON cannot hold: a non-finite
// number, a text that is not valid UTF-8. An empty optional member is left
// out of its struct's object, while an empty optional anywhere else (a
// dictionary's value, a list's element) is null (see Codable.h). No
// exception leaves the encoder.
// Any thread; an encoder keeps no state between calls.
#pragma once

#include "Foundation/Codable.h"
#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <string>
#include <utility>

namespace Foundation {

class JSONEncoder {
public:
    static constexpr long InvalidValueErrorCode = 4866; // NSCoderInvalidValueError

    template<typename T>
    Result<Data> encode(const T& value) const
    {
        nlohmann::json tree;
        try {
            tree = value;
        } catch (const nlohmann::json::exception& exception) {
            return invalidValue(exception.what());
        }
        return encodeTree(std::move(tree));
    }

    // The error that encoding reports; the reason goes in its debug description.
    static Error invalidValue(const std::string& reason);

private:
    static Result<Data> encodeTree(nlohmann::json tree);
};

} // namespace Foundation
