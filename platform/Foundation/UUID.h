// UUID: a universally unique identifier, held by value.
//
// A new UUID is a random (version 4, RFC 4122 variant) identifier drawn from
// the kernel's random source. Its text form is the usual 36 characters: 32
// upper-case hexadecimal digits in groups of 8-4-4-4-12 joined by hyphens.
// Any thread; an immutable value.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Foundation {

class UUID {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    // A new random identifier.
    UUID();
    explicit UUID(const Bytes& bytes) : m_bytes(bytes) { }
    // init(uuidString:): hexadecimal digits of either case in the 8-4-4-4-12
    // form; anything else gives no value.
    static std::optional<UUID> fromString(std::string_view text);

    std::string uuidString() const;
    const Bytes& bytes() const { return m_bytes; }

    auto operator<=>(const UUID&) const = default;

private:
    Bytes m_bytes {};
};

} // namespace Foundation
