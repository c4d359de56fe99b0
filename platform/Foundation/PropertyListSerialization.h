// PropertyListSerialization: property lists (XML and binary) to and from
// Foundation::Value. libplist reads both formats and writes XML; binary lists
// are written by BinaryPropertyListWriter, so that one value always gives the
// same bytes.
//
// Reading accepts either format and tells which one it found. Writing refuses
// what a property list cannot hold (a null anywhere in the value, text that
// is not UTF-8 or holds a NUL) with an error instead of dropping or cutting
// it. Any thread; no state.
//
// Integers are 64-bit and round-trip unchanged; a date round-trips unchanged
// in the binary format (a double of seconds since 2001) and as the second it
// falls in through XML (which holds whole seconds). Dates are 32-bit seconds
// from 2001 (1933 to 2069): a date beyond is refused on writing and reading.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <filesystem>
#include <string_view>

namespace Foundation {

enum class PropertyListFormat { XML, Binary };

class PropertyListSerialization {
public:
    // NSCocoaErrorDomain codes, as the platform reports them.
    static constexpr long ReadCorruptError = 3840;
    static constexpr long WriteInvalidError = 3851;
    static constexpr long FileReadNoSuchFileError = 260;
    static constexpr long FileReadUnknownError = 256;

    static Result<Value> propertyList(const Data& data, PropertyListFormat* formatFound = nullptr);
    static Result<Value> propertyList(std::string_view bytes, PropertyListFormat* formatFound = nullptr);
    static Result<Data> data(const Value&, PropertyListFormat = PropertyListFormat::XML);

    // Whole-file helpers. Writing goes through a temporary file in the same
    // directory and a rename, so readers never see half a file.
    static Result<Value> propertyListFromFile(const std::filesystem::path&, PropertyListFormat* formatFound = nullptr);
    static VoidResult write(const Value&, const std::filesystem::path&, PropertyListFormat = PropertyListFormat::XML);
};

} // namespace Foundation
