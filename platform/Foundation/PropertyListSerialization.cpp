#include "Foundation/PropertyListSerialization.h"

#include "Foundation/FileData.h"
#include "Foundation/PercentEncoding.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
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

std::optional<Value> toValue(plist_t node, int depth)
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
        // libplist hands out whole seconds towards zero and the microseconds
        // without their sign, so a date before 2001 takes the seconds' sign
        // (within its first second before 2001 the sign is lost).
        // A date that is no number (NaN, infinite) comes out as nonsense here.
        if (microseconds <= -1000000 || microseconds >= 1000000)
            return std::nullopt;
        double fraction = std::abs(double(microseconds)) / 1e6;
        return Value(Date { double(seconds) + (seconds < 0 ? -fraction : fraction) });
    }
    case PLIST_ARRAY: {
        Value::Array array;
        uint32_t count = plist_array_get_size(node);
        array.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            auto item = toValue(plist_array_get_item(node, i), depth + 1);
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
            auto value = toValue(item, depth + 1);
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

Result<PlistPointer> toPlist(const Value& value, int depth)
{
    if (depth > 512)
        return writeError("nested too deeply");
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
    if (auto* date = value.asDate()) {
        // libplist keeps a date as 32-bit seconds and microseconds of the same
        // sign; a date beyond that range cannot be written.
        double interval = date->timeIntervalSinceReferenceDate;
        if (!std::isfinite(interval) || interval <= double(INT32_MIN) - 1 || interval >= double(INT32_MAX) + 1)
            return writeError("a date out of range");
        double whole = std::trunc(interval);
        auto seconds = std::int64_t(whole);
        auto micro = std::int64_t(std::llround((interval - whole) * 1e6));
        if (micro >= 1000000) {
            seconds += 1;
            micro -= 1000000;
        } else if (micro <= -1000000) {
            seconds -= 1;
            micro += 1000000;
        }
        if (seconds < INT32_MIN || seconds > INT32_MAX)
            return writeError("a date out of range");
        return PlistPointer(plist_new_date(int32_t(seconds), int32_t(micro)));
    }
    if (auto* array = value.asArray()) {
        PlistPointer node(plist_new_array());
        for (auto& item : *array) {
            auto child = toPlist(item, depth + 1);
            if (!child)
                return child.error();
            plist_array_append_item(node.get(), child.value().release());
        }
        return node;
    }
    if (auto* dictionary = value.asDictionary()) {
        PlistPointer node(plist_new_dict());
        for (auto& [key, item] : *dictionary) {
            auto child = toPlist(item, depth + 1);
            if (!child)
                return child.error();
            plist_dict_set_item(node.get(), key.c_str(), child.value().release());
        }
        return node;
    }
    return writeError("a property list cannot hold a null value");
}

} // namespace

namespace {

// libplist stops the process when a binary list's dictionary key holds a NUL
// (it checks the key's length against strlen). Strings in a binary list are
// walked here first, so such a list is refused instead. Anything malformed
// beyond that is left to libplist, which refuses it itself.
bool binaryStringsHoldNoNul(std::string_view bytes)
{
    auto readBigEndian = [&](std::size_t at, std::size_t width) {
        uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i)
            value = (value << 8) | uint8_t(bytes[at + i]);
        return value;
    };
    const std::size_t size = bytes.size();
    if (size < 8 + 32)
        return true;
    const std::size_t trailer = size - 32;
    const std::size_t offsetSize = uint8_t(bytes[trailer + 6]);
    const uint64_t count = readBigEndian(trailer + 8, 8);
    const uint64_t tableOffset = readBigEndian(trailer + 24, 8);
    if (offsetSize == 0 || offsetSize > 8 || tableOffset >= size || count > (size - tableOffset) / offsetSize)
        return true;
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t offset = readBigEndian(std::size_t(tableOffset + i * offsetSize), offsetSize);
        if (offset >= size)
            continue;
        const unsigned marker = uint8_t(bytes[offset]);
        const unsigned kind = marker >> 4;
        if (kind != 0x5 && kind != 0x6)
            continue;
        uint64_t length = marker & 0xF;
        std::size_t start = std::size_t(offset) + 1;
        if (length == 0xF) {
            if (start >= size || (uint8_t(bytes[start]) >> 4) != 0x1)
                continue;
            const std::size_t width = std::size_t(1) << (uint8_t(bytes[start]) & 0xF);
            if (width > 8 || start + 1 + width > size)
                continue;
            length = readBigEndian(start + 1, width);
            start += 1 + width;
        }
        const uint64_t unit = kind == 0x5 ? 1 : 2;
        if (length > (size - start) / unit)
            continue;
        auto text = bytes.substr(start, std::size_t(length * unit));
        if (unit == 1 && text.find('\0') != std::string_view::npos)
            return false;
        for (std::size_t at = 0; unit == 2 && at + 1 < text.size(); at += 2) {
            if (text[at] == '\0' && text[at + 1] == '\0')
                return false;
        }
    }
    return true;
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
    if (binary && !binaryStringsHoldNoNul(bytes))
        return readError("damaged binary property list");
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), uint32_t(bytes.size()), &root);
    PlistPointer owner(root);
    if (!root)
        return readError(binary ? "damaged binary property list" : "damaged XML property list");
    auto value = toValue(root, 0);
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
    auto node = toPlist(value, 0);
    if (!node)
        return node.error();
    char* bytes = nullptr;
    uint32_t length = 0;
    if (format == PropertyListFormat::XML)
        plist_to_xml(node.value().get(), &bytes, &length);
    else
        plist_to_bin(node.value().get(), &bytes, &length);
    if (!bytes)
        return writeError("libplist could not serialise the value");
    Data data(reinterpret_cast<uint8_t*>(bytes), reinterpret_cast<uint8_t*>(bytes) + length);
    if (format == PropertyListFormat::XML)
        plist_to_xml_free(bytes);
    else
        plist_to_bin_free(bytes);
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
