// Codable: what JSONEncoder and JSONDecoder take.
//
// A type is Codable when nlohmann-json can convert it: to_json(json&, const T&)
// and from_json(const json&, T&) found by argument-dependent lookup, or a
// standard type nlohmann-json knows. FOUNDATION_CODABLE(Type, members...)
// writes both for a struct, as the platform synthesises them: every member
// under its own name; a member that is not optional must be there, an
// optional one may be missing or null (both decode as empty).
//
// An empty optional member is left out of its struct's object when encoded
// (the key is not written, as the synthesised encodeIfPresent does); anywhere
// else (a dictionary's value, a list's element, alone) it is null, as the
// platform's encoder writes an absent value it is handed: {"a":null,"b":1}.
//
// Numbers are read strictly, as the platform's decoder reads them: an integer
// member takes only a JSON number that is a whole number within its type's
// range (1.0 reads as 1; 1.5, 300 into a uint8_t, 1e300 and true fail), a
// floating-point member takes any number that fits it, never a Boolean. A
// number that does not fit fails the decoding with the data-corrupted error.
//
// Include nlohmann-json through this header only, so that every part of the
// program reads numbers the same way.
#pragma once

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

namespace Foundation {

// A member of a FOUNDATION_CODABLE type: written always unless it is an empty
// optional, required when read unless it is optional.
template<typename T>
void encodeMember(nlohmann::json& object, const char* key, const T& member)
{
    object[key] = member;
}

template<typename T>
void encodeMember(nlohmann::json& object, const char* key, const std::optional<T>& member)
{
    if (member)
        object[key] = *member;
}

template<typename T>
void decodeMember(const nlohmann::json& object, const char* key, T& member)
{
    object.at(key).get_to(member);
}

template<typename T>
void decodeMember(const nlohmann::json& object, const char* key, std::optional<T>& member)
{
    auto found = object.find(key);
    if (found == object.end())
        member.reset();
    else
        found->get_to(member);
}

// The name of a number type in decoding errors.
template<typename Number>
const char* numberTypeName()
{
    if constexpr (std::is_floating_point_v<Number>)
        return sizeof(Number) == sizeof(float) ? "Float" : "Double";
    else if constexpr (std::is_signed_v<Number>)
        return sizeof(Number) == 1 ? "Int8" : sizeof(Number) == 2 ? "Int16" : sizeof(Number) == 4 ? "Int32" : "Int";
    else
        return sizeof(Number) == 1 ? "UInt8" : sizeof(Number) == 2 ? "UInt16" : sizeof(Number) == 4 ? "UInt32" : "UInt";
}

template<typename Number>
[[noreturn]] void numberDoesNotFit(const nlohmann::json& source)
{
    std::string message = source.is_boolean() || !source.is_number()
        ? std::string("Expected to decode ") + numberTypeName<Number>() + " but found " + source.type_name() + " instead."
        : "Parsed JSON number <" + source.dump() + "> does not fit in " + numberTypeName<Number>() + ".";
    throw nlohmann::json::type_error::create(302, message, &source);
}

// A JSON number as Number, or a type_error when it is not one or does not fit.
template<typename Number>
Number strictNumber(const nlohmann::json& source)
{
    using Limits = std::numeric_limits<Number>;
    if constexpr (std::is_floating_point_v<Number>) {
        if (source.is_number_float()) {
            double value = source.get_ref<const double&>();
            if (std::isfinite(value) && std::fabs(value) > double(Limits::max()))
                numberDoesNotFit<Number>(source);
            return Number(value);
        }
        if (source.is_number_unsigned())
            return Number(source.get_ref<const std::uint64_t&>());
        if (source.is_number_integer())
            return Number(source.get_ref<const std::int64_t&>());
    } else {
        if (source.is_number_unsigned()) {
            auto value = source.get_ref<const std::uint64_t&>();
            if (value > std::uint64_t(Limits::max()))
                numberDoesNotFit<Number>(source);
            return Number(value);
        }
        if (source.is_number_integer()) {
            auto value = source.get_ref<const std::int64_t&>();
            if constexpr (std::is_unsigned_v<Number>) {
                if (value < 0 || std::uint64_t(value) > std::uint64_t(Limits::max()))
                    numberDoesNotFit<Number>(source);
            } else if (value < std::int64_t(Limits::min()) || value > std::int64_t(Limits::max())) {
                numberDoesNotFit<Number>(source);
            }
            return Number(value);
        }
        if (source.is_number_float()) {
            // A whole number written with a fraction or an exponent ("1.0", "1e2").
            double value = source.get_ref<const double&>();
            // The bounds are powers of two, so they convert to double exactly.
            double low = double(Limits::min());
            double high = double(Limits::max()) + 1.0;
            if (!std::isfinite(value) || value != std::trunc(value) || value < low || value >= high)
                numberDoesNotFit<Number>(source);
            return Number(value);
        }
    }
    numberDoesNotFit<Number>(source);
}

} // namespace Foundation

namespace nlohmann {

template<typename T>
struct adl_serializer<std::optional<T>> {
    static void to_json(json& target, const std::optional<T>& value)
    {
        if (value)
            target = *value;
        else
            target = nullptr;
    }
    static void from_json(const json& source, std::optional<T>& value)
    {
        if (source.is_null())
            value.reset();
        else
            value = source.get<T>();
    }
};

// Numbers (not bool, not characters) are read strictly; writing is unchanged.
template<typename Number>
struct adl_serializer<Number, std::enable_if_t<std::is_arithmetic_v<Number> && !std::is_same_v<Number, bool> && !std::is_same_v<Number, char>>> {
    static void to_json(json& target, Number value) { detail::to_json(target, value); }
    static void from_json(const json& source, Number& value) { value = Foundation::strictNumber<Number>(source); }
};

} // namespace nlohmann

#define FOUNDATION_CODABLE_ENCODE_MEMBER(member) Foundation::encodeMember(nlohmann_json_j, #member, nlohmann_json_t.member);
#define FOUNDATION_CODABLE_DECODE_MEMBER(member) Foundation::decodeMember(nlohmann_json_j, #member, nlohmann_json_t.member);

// to_json and from_json for a struct's members (see above). A type only ever
// encoded or only ever decoded (in an anonymous namespace) is fine too.
#define FOUNDATION_CODABLE(Type, ...)                                                                                  \
    [[maybe_unused]] inline void to_json(nlohmann::json& nlohmann_json_j, const Type& nlohmann_json_t)                 \
    {                                                                                                                  \
        nlohmann_json_j = nlohmann::json::object();                                                                    \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(FOUNDATION_CODABLE_ENCODE_MEMBER, __VA_ARGS__))                       \
    }                                                                                                                  \
    [[maybe_unused]] inline void from_json(const nlohmann::json& nlohmann_json_j, Type& nlohmann_json_t)               \
    {                                                                                                                  \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(FOUNDATION_CODABLE_DECODE_MEMBER, __VA_ARGS__))                       \
    }
