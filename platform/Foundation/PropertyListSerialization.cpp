#include "Foundation/PropertyListSerialization.h"

#include "Foundation/BinaryPropertyListWriter.h"
#include "Foundation/FileData.h"
#include "Foundation/PercentEncoding.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>
#include <plist/plist.h>

namespace Foundation {

namespace {

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPointer = std::unique_ptr<void, PlistFree>;

Error readError(const std::string& why)
{
    return Error::make(CocoaErrorDomain, PropertyListSerialization::ReadCorruptError,
                       "The data couldn’t be read because it isn’t in the correct format. (" + why + ")");
}

Error writeError(const std::string& why)
{
    return Error::make(CocoaErrorDomain, PropertyListSerialization::WriteInvalidError,
                       "The data couldn’t be written because it isn’t in the correct format. (" + why + ")");
}

uint64_t readBigEndian(std::string_view bytes, std::size_t at, std::size_t width)
{
    uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value = (value << 8) | uint8_t(bytes[at + i]);
    return value;
}

void writeBigEndian(char* bytes, uint64_t value, std::size_t width)
{
    for (std::size_t i = width; i-- > 0; value >>= 8)
        bytes[i] = char(value & 0xFF);
}

// Calls visit(offset) for each entry of a binary list's offset table that
// points inside the bytes. A trailer that makes no sense visits nothing and is
// left to libplist, which refuses the list itself.
template<typename Visit>
void forEachBinaryObject(std::string_view bytes, Visit&& visit)
{
    const std::size_t size = bytes.size();
    if (size < 8 + 32)
        return;
    const std::size_t trailer = size - 32;
    const std::size_t offsetSize = uint8_t(bytes[trailer + 6]);
    const uint64_t count = readBigEndian(bytes, trailer + 8, 8);
    const uint64_t tableOffset = readBigEndian(bytes, trailer + 24, 8);
    if (offsetSize == 0 || offsetSize > 8 || tableOffset >= size || count > (size - tableOffset) / offsetSize)
        return;
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t offset = readBigEndian(bytes, std::size_t(tableOffset + i * offsetSize), offsetSize);
        if (offset < size)
            visit(std::size_t(offset));
    }
}

// Dates are 32-bit seconds from 2001 (1933 to 2069) in libplist, and XML
// writes the second a date falls in.
bool isWritableDate(double interval)
{
    return std::isfinite(interval) && interval >= double(INT32_MIN) && interval < double(INT32_MAX) + 1;
}

// A binary list stores a date as a double of seconds since 2001. libplist
// keeps it as whole seconds and microseconds, truncating when it reads, so a
// date read, written and read again could lose a microsecond, and anything
// finer than a microsecond was lost. Dates therefore pass through libplist's
// reader as stand-ins: a date object holds the number of its slot here while
// libplist reads the bytes, and its own value outside. (Binary lists are
// written by BinaryPropertyListWriter, which writes the double itself.)
class BinaryDates {
public:
    static constexpr unsigned dateMarker = 0x33; // a date: eight bytes follow
    static constexpr std::size_t objectSize = 9;

    // The list's bytes with each date replaced by its slot, or nothing when
    // it holds more dates than slots can number.
    std::optional<std::string> withSlots(std::string_view bytes)
    {
        std::string copy(bytes);
        bool fits = true;
        forEachBinaryObject(bytes, [&](std::size_t offset) {
            if (uint8_t(bytes[offset]) != dateMarker || bytes.size() - offset < objectSize || !fits)
                return;
            if (m_values.size() > std::size_t(INT32_MAX)) {
                fits = false;
                return;
            }
            double slot = double(m_values.size());
            m_values.push_back(std::bit_cast<double>(readBigEndian(bytes, offset + 1, 8)));
            writeBigEndian(copy.data() + offset + 1, std::bit_cast<uint64_t>(slot), 8);
        });
        if (!fits)
            return std::nullopt;
        return copy;
    }

    // The date a libplist date node stands for.
    std::optional<Date> date(int32_t seconds, int32_t microseconds) const
    {
        if (microseconds != 0 || seconds < 0 || std::size_t(seconds) >= m_values.size())
            return std::nullopt;
        double interval = m_values[std::size_t(seconds)];
        if (!isWritableDate(interval))
            return std::nullopt;
        return Date { interval };
    }

private:
    std::vector<double> m_values;
};

// `dates` is set for a binary list, whose dates stand in slots.
std::optional<Value> toValue(plist_t node, int depth, const BinaryDates* dates)
{
    if (!node || depth > 512)
        return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return Value(value != 0);
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // libplist keeps negative integers as their two's complement.
        return Value(static_cast<long long>(static_cast<int64_t>(value)));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return Value(value);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        std::string value;
        if (plist_get_node_type(node) == PLIST_STRING) {
            // Read by pointer and length: plist_get_string_val stops the
            // process when a crafted file puts a NUL inside a string.
            uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            value.assign(text ? text : "", text ? std::size_t(length) : 0);
        } else {
            char* text = nullptr;
            plist_get_key_val(node, &text);
            value = text ? text : "";
            std::free(text);
        }
        // Text is Unicode without NULs: bytes that are not UTF-8 (a binary
        // list's ASCII string with high bytes) or a NUL inside would not
        // survive being written back.
        if (!isValidUTF8(value) || value.find('\0') != std::string::npos)
            return std::nullopt;
        return Value(std::move(value));
    }
    case PLIST_DATA: {
        char* bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &bytes, &length);
        Data value(reinterpret_cast<uint8_t*>(bytes), reinterpret_cast<uint8_t*>(bytes) + length);
        std::free(bytes);
        return Value(std::move(value));
    }
    case PLIST_DATE: {
        int32_t seconds = 0, microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        if (dates) {
            auto date = dates->date(seconds, microseconds);
            if (!date)
                return std::nullopt;
            return Value(*date);
        }
        // XML dates are whole seconds.
        return Value(Date { double(seconds) + double(microseconds) / 1e6 });
    }
    case PLIST_ARRAY: {
        Value::Array array;
        uint32_t count = plist_array_get_size(node);
        array.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            auto item = toValue(plist_array_get_item(node, i), depth + 1, dates);
            if (!item)
                return std::nullopt;
            array.push_back(std::move(*item));
        }
        return Value(std::move(array));
    }
    case PLIST_DICT: {
        Value::Dictionary dictionary;
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iterator, &key, &item);
            if (!item) {
                std::free(key);
                break;
            }
            auto value = toValue(item, depth + 1, dates);
            std::string name = key ? key : "";
            std::free(key);
            if (!value || !isValidUTF8(name)) {
                std::free(iterator);
                return std::nullopt;
            }
            dictionary.insert_or_assign(std::move(name), std::move(*value));
        }
        std::free(iterator);
        return Value(std::move(dictionary));
    }
    default:
        return std::nullopt;
    }
}

// Why a value cannot be written as a property list, if it cannot: a null,
// text that is not UTF-8 or holds a NUL (libplist would cut it there, and
// neither would read back as it was), a date out of range, or nesting deeper
// than a reader takes.
std::optional<Error> unwritable(const Value& value, int depth)
{
    if (depth > 512)
        return writeError("nested too deeply");
    auto isText = [](const std::string& text) { return isValidUTF8(text) && text.find('\0') == std::string::npos; };
    if (value.isNull())
        return writeError("a property list cannot hold a null value");
    if (auto* text = value.asString(); text && !isText(*text))
        return writeError("text that is not UTF-8 or holds a NUL character");
    if (auto* date = value.asDate(); date && !isWritableDate(date->timeIntervalSinceReferenceDate))
        return writeError("a date out of range");
    if (auto* array = value.asArray()) {
        for (auto& item : *array) {
            if (auto why = unwritable(item, depth + 1))
                return why;
        }
    }
    if (auto* dictionary = value.asDictionary()) {
        for (auto& [key, item] : *dictionary) {
            if (!isText(key))
                return writeError("a key that is not UTF-8 or holds a NUL character");
            if (auto why = unwritable(item, depth + 1))
                return why;
        }
    }
    return std::nullopt;
}

// libplist's nodes for a value that unwritable() has passed, for its XML writer.
PlistPointer toPlist(const Value& value)
{
    if (auto b = value.isBool() ? value.asBool() : std::nullopt)
        return PlistPointer(plist_new_bool(*b ? 1 : 0));
    if (value.isInteger())
        return PlistPointer(plist_new_uint(static_cast<uint64_t>(*value.asInteger())));
    if (value.isReal())
        return PlistPointer(plist_new_real(*value.asDouble()));
    if (auto* text = value.asString())
        return PlistPointer(plist_new_string(text->c_str()));
    if (auto* data = value.asData())
        return PlistPointer(plist_new_data(reinterpret_cast<const char*>(data->data()), data->size()));
    if (auto* date = value.asDate()) // XML holds the second a date falls in.
        return PlistPointer(plist_new_date(int32_t(std::floor(date->timeIntervalSinceReferenceDate)), 0));
    if (auto* array = value.asArray()) {
        PlistPointer node(plist_new_array());
        for (auto& item : *array)
            plist_array_append_item(node.get(), toPlist(item).release());
        return node;
    }
    PlistPointer node(plist_new_dict());
    for (auto& [key, item] : *value.asDictionary())
        plist_dict_set_item(node.get(), key.c_str(), toPlist(item).release());
    return node;
}

} // namespace

namespace {

// libplist stops the process when a binary list's dictionary key holds a NUL
// (it checks the key's length against strlen). Strings in a binary list are
// walked here first, so such a list is refused instead. Anything malformed
// beyond that is left to libplist, which refuses it itself.
bool binaryStringsHoldNoNul(std::string_view bytes)
{
    const std::size_t size = bytes.size();
    bool holdsNul = false;
    forEachBinaryObject(bytes, [&](std::size_t offset) {
        const unsigned marker = uint8_t(bytes[offset]);
        const unsigned kind = marker >> 4;
        if (holdsNul || (kind != 0x5 && kind != 0x6))
            return;
        uint64_t length = marker & 0xF;
        std::size_t start = offset + 1;
        if (length == 0xF) {
            if (start >= size || (uint8_t(bytes[start]) >> 4) != 0x1)
                return;
            const std::size_t width = std::size_t(1) << (uint8_t(bytes[start]) & 0xF);
            if (width > 8 || start + 1 + width > size)
                return;
            length = readBigEndian(bytes, start + 1, width);
            start += 1 + width;
        }
        const uint64_t unit = kind == 0x5 ? 1 : 2;
        if (length > (size - start) / unit)
            return;
        auto text = bytes.substr(start, std::size_t(length * unit));
        if (unit == 1 && text.find('\0') != std::string_view::npos)
            holdsNul = true;
        for (std::size_t at = 0; unit == 2 && at + 1 < text.size(); at += 2) {
            if (text[at] == '\0' && text[at + 1] == '\0')
                holdsNul = true;
        }
    });
    return !holdsNul;
}

} // namespace

Result<Value> PropertyListSerialization::propertyList(std::string_view bytes, PropertyListFormat* formatFound)
{
    if (bytes.empty())
        return readError("the data is empty");
    if (bytes.size() > UINT32_MAX)
        return readError("the data is too large");
    bool binary = plist_is_binary(bytes.data(), uint32_t(bytes.size())) != 0;
    if (!binary && bytes.find("<plist") == std::string_view::npos)
        return readError("no property list found");
    BinaryDates dates;
    std::optional<std::string> withSlots;
    if (binary) {
        // Strings are checked in the bytes libplist reads: a crafted list can
        // lay a string over a date.
        withSlots = dates.withSlots(bytes);
        if (!withSlots || !binaryStringsHoldNoNul(*withSlots))
            return readError("damaged binary property list");
        bytes = *withSlots;
    }
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), uint32_t(bytes.size()), &root);
    PlistPointer owner(root);
    if (!root)
        return readError(binary ? "damaged binary property list" : "damaged XML property list");
    auto value = toValue(root, 0, binary ? &dates : nullptr);
    if (!value)
        return readError("unsupported value in property list");
    if (formatFound)
        *formatFound = binary ? PropertyListFormat::Binary : PropertyListFormat::XML;
    return std::move(*value);
}

Result<Value> PropertyListSerialization::propertyList(const Data& data, PropertyListFormat* formatFound)
{
    return propertyList(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), formatFound);
}

Result<Data> PropertyListSerialization::data(const Value& value, PropertyListFormat format)
{
    if (auto why = unwritable(value, 0))
        return *why;
    if (format == PropertyListFormat::Binary)
        return BinaryPropertyListWriter::write(value);
    auto node = toPlist(value);
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_xml(node.get(), &bytes, &length);
    if (!bytes)
        return writeError("libplist could not serialise the value");
    Data data(reinterpret_cast<uint8_t*>(bytes), reinterpret_cast<uint8_t*>(bytes) + length);
    plist_to_xml_free(bytes);
    return data;
}

Result<Value> PropertyListSerialization::propertyListFromFile(const std::filesystem::path& path, PropertyListFormat* formatFound)
{
    auto bytes = readFile(path);
    if (!bytes)
        return bytes.error();
    auto value = propertyList(bytes.value(), formatFound);
    if (!value) {
        auto error = value.error();
        error.userInfo["NSFilePath"] = path.string();
        return error;
    }
    return value;
}

VoidResult PropertyListSerialization::write(const Value& value, const std::filesystem::path& path, PropertyListFormat format)
{
    auto bytes = data(value, format);
    if (!bytes)
        return bytes.error();
    return writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.value().data()), bytes.value().size()));
}

} // namespace Foundation
