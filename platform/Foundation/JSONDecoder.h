// JSONDecoder: JSON bytes to Codable values, on nlohmann-json.
//
// Codable values (see Codable.h) of a default-constructible type from JSON.
//
// Bytes that are not JSON (empty bytes included), or JSON of another shape
// than the type (a missing key, a value of the wrong kind), fail with the
// platform's decoding error: domain NSCocoaErrorDomain, code 4864, "The data
// couldn’t be read because it isn’t in the correct format.", the reason in
// its debug description. No exception leaves the decoder. Any thread.
#pragma once

#include "Foundation/Codable.h"
#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <string>

namespace Foundation {

class JSONDecoder {
public:
    static constexpr long DataCorruptedErrorCode = 4864; // NSCoderReadCorruptError

    template<typename T>
    Result<T> decode(const Data& data) const
    {
        auto tree = parse(data);
        if (!tree)
            return tree.error();
        try {
            return tree.value().template get<T>();
        } catch (const nlohmann::json::exception& exception) {
            return dataCorrupted(exception.what());
        }
    }

    static Error dataCorrupted(const std::string& reason);

private:
    static Result<nlohmann::json> parse(const Data& data);
};

} // namespace Foundation
