// JSONSerialization: JSON text to and from Foundation::Value, on nlohmann-json.
//
// Numbers keep their kind: true/false become Bool values, numbers written
// without a fraction or exponent become integers (those beyond 64 bits become
// reals), the rest reals. Writing refuses what JSON cannot hold (data, dates,
// non-finite numbers) with an error. Any thread; no state; no exception
// leaves this class.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <string>
#include <string_view>

namespace Foundation {

enum class JSONWritingOptions { Compact, PrettyPrinted };
enum class JSONReadingOptions { TopLevelContainersOnly, FragmentsAllowed };

class JSONSerialization {
public:
    static constexpr long ReadCorruptError = 3840;     // NSCocoaErrorDomain
    static constexpr long WriteInvalidError = 3851;

    static Result<Value> jsonObject(std::string_view text, JSONReadingOptions = JSONReadingOptions::FragmentsAllowed);
    static Result<Value> jsonObject(const Data& data, JSONReadingOptions = JSONReadingOptions::FragmentsAllowed);
    // Keys come out sorted (dictionaries are ordered maps).
    static Result<std::string> string(const Value&, JSONWritingOptions = JSONWritingOptions::Compact);
    static Result<Data> data(const Value&, JSONWritingOptions = JSONWritingOptions::Compact);
};

} // namespace Foundation
