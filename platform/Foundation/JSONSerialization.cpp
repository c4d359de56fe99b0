/*
 * Converts between JSON text and Value through an nlohmann-json tree. Reading parses the text,
 * checks the nesting depth and the top-level option, then maps the tree to a Value. Writing maps
 * the Value to a tree, refusing data, dates, non-finite numbers and nesting deeper than 512, then
 * dumps it. Each library exception is caught and becomes an NSCocoaErrorDomain error, with code
 * 3840 for reading or 3851 for writing.
 */
#include "Foundation/JSONSerialization.h"

#include "Foundation/Codable.h"
#include "Foundation/FileData.h"

#include <cmath>

namespace Foundation {

namespace {

using Json = nlohmann::json;

Error readError(const std::string& why)
{
    return Error::make(CocoaErrorDomain, JSONSerialization::ReadCorruptError,
                       "The data couldn’t be read because it isn’t in the correct format. (" + why + ")");
}

Error writeError(const std::string& why)
{
    return Error::make(CocoaErrorDomain, JSONSerialization::WriteInvalidError, "Invalid value for JSON: " + why + ".");
}

Value toValue(const Json& json)
{
    switch (json.type()) {
    case Json::value_t::null:
        return Value(Value::Null {});
    case Json::value_t::boolean:
        return Value(json.get<bool>());
    case Json::value_t::number_integer:
        return Value(static_cast<long long>(json.get<std::int64_t>()));
    // The parser stores non-negative integers as unsigned. Those that fit a signed 64-bit value
    // stay integers, and a larger one such as 18446744073709551615 becomes the real
    // 1.8446744073709552e19.
    case Json::value_t::number_unsigned: {
        auto value = json.get<std::uint64_t>();
        if (value <= std::uint64_t(INT64_MAX))
            return Value(static_cast<long long>(value));
        return Value(double(value));
    }
    case Json::value_t::number_float:
        return Value(json.get<double>());
    case Json::value_t::string:
        return Value(json.get<std::string>());
    case Json::value_t::array: {
        Value::Array array;
        array.reserve(json.size());
        for (auto& item : json)
            array.push_back(toValue(item));
        return Value(std::move(array));
    }
    case Json::value_t::object: {
        Value::Dictionary dictionary;
        for (auto& [key, item] : json.items())
            dictionary.insert_or_assign(key, toValue(item));
        return Value(std::move(dictionary));
    }
    // Any other kind, such as a discarded or binary value, reads as null.
    default:
        return Value(Value::Null {});
    }
}

Result<Json> toJson(const Value& value, int depth)
{
    // The top value is at depth 0 and each array or dictionary adds 1, so a value at depth 513
    // fails and the error rises through every caller.
    if (depth > 512)
        return writeError("nested too deeply");
    if (value.isNull())
        return Json(nullptr);
    if (value.isBool())
        return Json(*value.asBool());
    if (value.isInteger())
        return Json(*value.asInteger());
    if (value.isReal()) {
        double number = *value.asDouble();
        if (!std::isfinite(number))
            return writeError("a number that is not finite");
        return Json(number);
    }
    if (auto* text = value.asString())
        return Json(*text);
    if (auto* array = value.asArray()) {
        Json json = Json::array();
        for (auto& item : *array) {
            auto child = toJson(item, depth + 1);
            if (!child)
                return child.error();
            json.push_back(std::move(child.value()));
        }
        return json;
    }
    if (auto* dictionary = value.asDictionary()) {
        Json json = Json::object();
        for (auto& [key, item] : *dictionary) {
            auto child = toJson(item, depth + 1);
            if (!child)
                return child.error();
            json[key] = std::move(child.value());
        }
        return json;
    }
    // Whatever is left is refused, named as data when isData holds and as a date otherwise.
    return writeError(value.isData() ? "data" : "a date");
}

} // namespace

Result<Value> JSONSerialization::jsonObject(std::string_view text, JSONReadingOptions options)
{
    Json json;
    bool tooDeep = false;
    try {
        // The callback only records excessive depth and returns true so nothing is dropped; the
        // tree is still built in full and rejected afterwards.
        json = Json::parse(text, [&](int depth, Json::parse_event_t, Json&) {
            if (depth > 512)
                tooDeep = true;
            return true;
        });
    } catch (const Json::exception& error) {
        return readError(error.what());
    }
    if (tooDeep)
        return readError("nested too deeply");
    // With TopLevelContainersOnly, a bare number, string, bool or null fails; the default
    // FragmentsAllowed accepts them.
    if (options == JSONReadingOptions::TopLevelContainersOnly && !json.is_object() && !json.is_array())
        return readError("the top-level value is not an array or an object");
    return toValue(json);
}

Result<Value> JSONSerialization::jsonObject(const Data& data, JSONReadingOptions options)
{
    // The bytes are viewed as text in place, not copied.
    return jsonObject(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), options);
}

Result<std::string> JSONSerialization::string(const Value& value, JSONWritingOptions options)
{
    auto json = toJson(value, 0);
    if (!json)
        return json.error();
    try {
        // An indent of 2 gives pretty output and -1 gives a single line; the strict handler makes
        // invalid UTF-8 throw, which is caught below.
        return json.value().dump(options == JSONWritingOptions::PrettyPrinted ? 2 : -1, ' ', false,
                                 Json::error_handler_t::strict);
    } catch (const Json::exception& error) {
        return writeError(error.what());
    }
}

Result<Data> JSONSerialization::data(const Value& value, JSONWritingOptions options)
{
    auto text = string(value, options);
    if (!text)
        return text.error();
    return Data(text.value().begin(), text.value().end());
}

} // namespace Foundation
