// SHA-256 and ECDSA P-256 verification with Windows CNG (BCrypt).
#include "crypto.h"

#include <windows.h>

#include <bcrypt.h>

#include <cstring>

namespace brantelo::platform {

namespace {

class Provider {
public:
    explicit Provider(LPCWSTR algorithm) {
        if (BCryptOpenAlgorithmProvider(&handle_, algorithm, nullptr, 0) != 0) handle_ = nullptr;
    }
    Provider(const Provider&) = delete;
    Provider& operator=(const Provider&) = delete;
    ~Provider() {
        if (handle_) BCryptCloseAlgorithmProvider(handle_, 0);
    }
    BCRYPT_ALG_HANDLE get() const { return handle_; }

private:
    BCRYPT_ALG_HANDLE handle_ = nullptr;
};

class Key {
public:
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() {
        if (handle_) BCryptDestroyKey(handle_);
    }
    BCRYPT_KEY_HANDLE* out() { return &handle_; }
    BCRYPT_KEY_HANDLE get() const { return handle_; }

private:
    BCRYPT_KEY_HANDLE handle_ = nullptr;
};

class Hash {
public:
    Hash(const Hash&) = delete;
    Hash& operator=(const Hash&) = delete;
    explicit Hash(BCRYPT_ALG_HANDLE alg) {
        if (!alg || BCryptCreateHash(alg, &handle_, nullptr, 0, nullptr, 0, 0) != 0) handle_ = nullptr;
    }
    ~Hash() {
        if (handle_) BCryptDestroyHash(handle_);
    }
    BCRYPT_HASH_HANDLE get() const { return handle_; }

private:
    BCRYPT_HASH_HANDLE handle_ = nullptr;
};

}  // namespace

Digest sha256(const std::uint8_t* data, std::size_t len) {
    Digest out{};
    Provider alg(BCRYPT_SHA256_ALGORITHM);
    Hash hash(alg.get());
    if (!hash.get()) return out;
    // BCryptHashData takes at most a ULONG per call.
    constexpr std::size_t kPiece = 1u << 30;
    for (std::size_t done = 0; done < len;) {
        const std::size_t n = len - done < kPiece ? len - done : kPiece;
        if (BCryptHashData(hash.get(), const_cast<PUCHAR>(data + done), static_cast<ULONG>(n), 0) != 0)
            return Digest{};
        done += n;
    }
    if (BCryptFinishHash(hash.get(), out.data(), static_cast<ULONG>(out.size()), 0) != 0) return Digest{};
    return out;
}

bool ecdsa_p256_verify(const std::uint8_t key[64], const Digest& digest, const std::uint8_t sig[64]) {
    // The CNG public key blob: "ECS1", the key size 32 (little-endian), then X and Y.
    UCHAR blob[72] = {'E', 'C', 'S', '1', 32, 0, 0, 0};
    std::memcpy(blob + 8, key, 64);
    UCHAR hash[32];
    std::memcpy(hash, digest.data(), sizeof hash);
    UCHAR signature[64];
    std::memcpy(signature, sig, sizeof signature);

    Provider alg(BCRYPT_ECDSA_P256_ALGORITHM);
    if (!alg.get()) return false;
    Key pub;
    if (BCryptImportKeyPair(alg.get(), nullptr, BCRYPT_ECCPUBLIC_BLOB, pub.out(), blob, sizeof blob, 0) != 0)
        return false;
    return BCryptVerifySignature(pub.get(), nullptr, hash, sizeof hash, signature, sizeof signature, 0) == 0;
}

}  // namespace brantelo::platform
