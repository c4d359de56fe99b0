// SHA256: the SHA-256 hash function, on OpenSSL's libcrypto.
//
// Start a hash, feed it bytes with update() as often as needed, then
// finalize() once for the 32-byte digest; or hash(data) in one call.
// A hash in progress belongs to one thread at a time.
#pragma once

#include "Foundation/Value.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace CryptoKit {

using SHA256Digest = std::array<std::uint8_t, 32>;

class SHA256 {
public:
    SHA256();
    ~SHA256();
    SHA256(const SHA256&) = delete;
    SHA256& operator=(const SHA256&) = delete;

    void update(const void* bytes, std::size_t count);
    void update(const Foundation::Data& data) { update(data.data(), data.size()); }
    // Ends the hash; a finalised hash takes no more input (a programmer error).
    SHA256Digest finalize();

    static SHA256Digest hash(const Foundation::Data& data);

private:
    struct Context;
    std::unique_ptr<Context> m_context;
    bool m_finalized { false };
};

} // namespace CryptoKit
