/*
 * Computes SHA-256 digests through OpenSSL's EVP interface: the constructor opens and starts a
 * digest context, update() feeds it bytes any number of times, and finalize() ends it once and
 * returns the 32 bytes. hash() runs that sequence for one Data value, and every libcrypto failure
 * or out-of-order call stops at a QS_CHECK.
 */
#include "CryptoKit/SHA256.h"

#include "Foundation/Check.h"

#include <openssl/evp.h>

namespace CryptoKit {

struct SHA256::Context {
    EVP_MD_CTX* context { EVP_MD_CTX_new() };
    ~Context() { EVP_MD_CTX_free(context); }
};

SHA256::SHA256()
    : m_context(std::make_unique<Context>())
{
    QS_CHECK(m_context->context && EVP_DigestInit_ex(m_context->context, EVP_sha256(), nullptr) == 1,
        "SHA256: libcrypto could not start a hash");
}

SHA256::~SHA256() = default;

void SHA256::update(const void* bytes, std::size_t count)
{
    QS_CHECK(!m_finalized, "SHA256: update after finalize");
    QS_CHECK(EVP_DigestUpdate(m_context->context, bytes, count) == 1, "SHA256: libcrypto could not hash");
}

SHA256Digest SHA256::finalize()
{
    QS_CHECK(!m_finalized, "SHA256: finalize called twice");
    // Set before the digest is read, so any later update() or finalize() is refused by its check.
    m_finalized = true;
    SHA256Digest digest {};
    unsigned int length = 0;
    // The length libcrypto reports must also equal the array's 32 bytes.
    QS_CHECK(EVP_DigestFinal_ex(m_context->context, digest.data(), &length) == 1 && length == digest.size(),
        "SHA256: libcrypto could not finish the hash");
    return digest;
}

SHA256Digest SHA256::hash(const Foundation::Data& data)
{
    SHA256 hasher;
    hasher.update(data);
    return hasher.finalize();
}

} // namespace CryptoKit
