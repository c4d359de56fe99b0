// Codable: what JSONEncoder and JSONDecoder take.
//
// A type is Codable when nlohmann-json can convert it: to_json(json&, const T&)
// and from_json(const json&, T&) found by argument-dependent lookup
// (NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE writes both; its _WITH_DEFAULT form
// lets keys be missing), or a standard type nlohmann-json knows. An optional
// encodes as null when empty and decodes null as empty, as an optional
// property does on the platform.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>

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

} // namespace nlohmann
