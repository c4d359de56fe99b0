// Value: the dynamic values the platform passes around as NSObject
// (NSNumber, NSString, NSData, NSDate, NSArray, NSDictionary, NSNull).
//
// Property lists, JSON documents, remote-configuration values, user defaults
// and JavaScript results all use this one type. Numbers keep whether they
// were a Bool, an integer or a real, so they round-trip through property
// lists and JSON unchanged.
#pragma once

#include "Foundation/Date.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Foundation {

using Data = std::vector<std::uint8_t>;

class Value {
public:
    using Array = std::vector<Value>;
    using Dictionary = std::map<std::string, Value>;
    using Null = std::monostate;

    Value() = default;
    Value(Null) { }
    Value(bool value) : m_storage(value) { }
    Value(int value) : m_storage(std::int64_t(value)) { }
    Value(long value) : m_storage(std::int64_t(value)) { }
    Value(long long value) : m_storage(std::int64_t(value)) { }
    Value(double value) : m_storage(value) { }
    Value(const char* value) : m_storage(std::string(value)) { }
    Value(std::string value) : m_storage(std::move(value)) { }
    Value(Data value) : m_storage(std::move(value)) { }
    Value(Date value) : m_storage(value) { }
    Value(Array value) : m_storage(std::move(value)) { }
    Value(Dictionary value) : m_storage(std::move(value)) { }

    bool isNull() const { return std::holds_alternative<Null>(m_storage); }
    bool isBool() const { return std::holds_alternative<bool>(m_storage); }
    bool isInteger() const { return std::holds_alternative<std::int64_t>(m_storage); }
    bool isReal() const { return std::holds_alternative<double>(m_storage); }
    bool isNumber() const { return isBool() || isInteger() || isReal(); }
    bool isString() const { return std::holds_alternative<std::string>(m_storage); }
    bool isData() const { return std::holds_alternative<Data>(m_storage); }
    bool isDate() const { return std::holds_alternative<Date>(m_storage); }
    bool isArray() const { return std::holds_alternative<Array>(m_storage); }
    bool isDictionary() const { return std::holds_alternative<Dictionary>(m_storage); }

    // Exact-type accessors: nullopt / nullptr when the value is of another kind.
    std::optional<bool> asBool() const;         // a Bool, or any number (NSNumber.boolValue)
    std::optional<std::int64_t> asInteger() const; // any number, truncated like integerValue (saturating; NaN is 0)
    std::optional<double> asDouble() const;     // any number
    const std::string* asString() const { return std::get_if<std::string>(&m_storage); }
    const Data* asData() const { return std::get_if<Data>(&m_storage); }
    const Date* asDate() const { return std::get_if<Date>(&m_storage); }
    const Array* asArray() const { return std::get_if<Array>(&m_storage); }
    const Dictionary* asDictionary() const { return std::get_if<Dictionary>(&m_storage); }
    Array* asArray() { return std::get_if<Array>(&m_storage); }
    Dictionary* asDictionary() { return std::get_if<Dictionary>(&m_storage); }

    // Dictionary lookup; nullptr when not a dictionary or no such key.
    const Value* find(const std::string& key) const;

    bool operator==(const Value&) const = default;

private:
    std::variant<Null, bool, std::int64_t, double, std::string, Data, Date, Array, Dictionary> m_storage;
};

} // namespace Foundation
