/*
 * Checks the SHA-256 hasher against known digests, given in one call and in many uneven updates,
 * and checks that a finalized hasher aborts on further input. Digests are compared as lowercase
 * hex text.
 */
#include "CryptoKit/SHA256.h"
#include "QuillTest.h"

#include <gtest/gtest.h>

#include <cstdio>

using QuillTesting::bytes;

namespace {

// Each byte becomes two lowercase hex digits; pair holds the two digits plus the terminating NUL,
// so a 32-byte digest gives 64 characters.
std::string hex(const CryptoKit::SHA256Digest& digest)
{
    std::string text;
    char pair[3];
    for (auto byte : digest) {
        std::snprintf(pair, sizeof pair, "%02x", unsigned(byte));
        text += pair;
    }
    return text;
}

TEST(SHA256, KnownDigests)
{
    EXPECT_EQ(hex(CryptoKit::SHA256::hash({})), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex(CryptoKit::SHA256::hash(bytes("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(SHA256, UpdatesInPiecesGiveTheSameDigest)
{
    // One million "a": the standard long test vector, fed in uneven pieces.
    CryptoKit::SHA256 hash;
    Foundation::Data piece(997, 'a');
    std::size_t fed = 0;
    // In 997-byte pieces, 1003 updates reach 999991 bytes, and the final update adds the remaining
    // 9.
    while (fed + piece.size() <= 1000000) {
        hash.update(piece);
        fed += piece.size();
    }
    hash.update(Foundation::Data(1000000 - fed, 'a'));
    EXPECT_EQ(hex(hash.finalize()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(SHA256DeathTest, AFinishedHashTakesNoMoreInput)
{
    CryptoKit::SHA256 hash;
    (void)hash.finalize();
    // An update after finalize must end the process with a message containing this text.
    EXPECT_DEATH(hash.update(bytes("x")), "update after finalize");
}

} // namespace
