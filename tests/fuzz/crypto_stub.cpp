// A stand-in for the platform's SHA-256 and ECDSA P-256 verification, so that the fuzzer can reach
// everything behind the signature: the "digest" is a cheap checksum of the bytes, and the verification
// accepts exactly one signature text under one key. The real code is tested against the Wycheproof
// vectors in tests/unit.
#include <algorithm>
#include <cstring>

#include "crypto_stub.h"

namespace brantelo::fuzz {

UpdateKey accepted_key() {
    UpdateKey key{};
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(0xA0 + i);
    return key;
}

CryptoRecord& crypto_record() {
    static CryptoRecord record;
    return record;
}

}  // namespace brantelo::fuzz

namespace brantelo::platform {

Digest sha256(const std::uint8_t* data, std::size_t len) {
    // FNV-1a over the bytes, spread over the digest with the length: not a hash to trust, only a value
    // that depends on every byte.
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (std::size_t i = 0; i < len; ++i) h = (h ^ data[i]) * 0x100000001b3ULL;
    Digest d{};
    for (std::size_t i = 0; i < d.size(); ++i)
        d[i] = static_cast<std::uint8_t>((h >> (8 * (i % 8))) ^ (len >> (8 * (i / 8 % 8))));
    fuzz::CryptoRecord& r = fuzz::crypto_record();
    r.hashed = data;
    r.hashed_len = len;
    r.digest = d;
    return d;
}

bool ecdsa_p256_verify(const std::uint8_t key[64], const Digest& digest, const std::uint8_t sig[64]) {
    fuzz::CryptoRecord& r = fuzz::crypto_record();
    r.verify_called = true;
    r.verified_digest = digest;
    const UpdateKey accepted = fuzz::accepted_key();
    return std::equal(accepted.begin(), accepted.end(), key) &&
           std::memcmp(sig, fuzz::kAcceptedSignature.data(), fuzz::kAcceptedSignature.size()) == 0;
}

}  // namespace brantelo::platform
