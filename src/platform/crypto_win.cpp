// SHA-256 and ECDSA P-256 verification with Windows CNG (BCrypt).
#include "platform/crypto.h"
#include "platform/system_library_win.h"

#include <windows.h>

#include <bcrypt.h>

#include <cstring>

namespace brantelo::platform {

namespace {

// Finds the CNG functions at run time, with their types taken from bcrypt.h. The library handle
// must stay the first member, because members are initialised in declaration order and the lookups
// use it. No pointer may be called before loaded() has returned true.
struct Bcrypt {
    HMODULE library = system_library(L"bcrypt.dll");
    decltype(&::BCryptOpenAlgorithmProvider) OpenAlgorithmProvider =
        system_function<decltype(&::BCryptOpenAlgorithmProvider)>(library, "BCryptOpenAlgorithmProvider");
    decltype(&::BCryptCloseAlgorithmProvider) CloseAlgorithmProvider =
        system_function<decltype(&::BCryptCloseAlgorithmProvider)>(library, "BCryptCloseAlgorithmProvider");
    decltype(&::BCryptDestroyKey) DestroyKey =
        system_function<decltype(&::BCryptDestroyKey)>(library, "BCryptDestroyKey");
    decltype(&::BCryptCreateHash) CreateHash =
        system_function<decltype(&::BCryptCreateHash)>(library, "BCryptCreateHash");
    decltype(&::BCryptDestroyHash) DestroyHash =
        system_function<decltype(&::BCryptDestroyHash)>(library, "BCryptDestroyHash");
    decltype(&::BCryptHashData) HashData =
        system_function<decltype(&::BCryptHashData)>(library, "BCryptHashData");
    decltype(&::BCryptFinishHash) FinishHash =
        system_function<decltype(&::BCryptFinishHash)>(library, "BCryptFinishHash");
    decltype(&::BCryptImportKeyPair) ImportKeyPair =
        system_function<decltype(&::BCryptImportKeyPair)>(library, "BCryptImportKeyPair");
    decltype(&::BCryptVerifySignature) VerifySignature =
        system_function<decltype(&::BCryptVerifySignature)>(library, "BCryptVerifySignature");
    bool loaded() const {
        return OpenAlgorithmProvider && CloseAlgorithmProvider && DestroyKey && CreateHash && DestroyHash &&
               HashData && FinishHash && ImportKeyPair && VerifySignature;
    }
};

// The static is built on first use, once even when several threads arrive together, so the lookups
// are not repeated.
const Bcrypt& bcrypt() {
    static const Bcrypt functions;
    return functions;
}

// Owns an algorithm handle. A failed open leaves it null, which callers test through get().
// Copying is disabled because two destructors would close the same handle.
class Provider {
public:
    explicit Provider(LPCWSTR algorithm) {
        if (bcrypt().OpenAlgorithmProvider(&handle_, algorithm, nullptr, 0) != 0) handle_ = nullptr;
    }
    Provider(const Provider&) = delete;
    Provider& operator=(const Provider&) = delete;
    ~Provider() {
        if (handle_) bcrypt().CloseAlgorithmProvider(handle_, 0);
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
        if (handle_) bcrypt().DestroyKey(handle_);
    }
    // Lets ImportKeyPair store the handle directly. Use it once per object: a second import would
    // overwrite the first handle without destroying it.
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
        // A null alg, left by a Provider that failed, gives a null hash, so sha256 needs only one
        // test for both. With a null buffer and size 0, CNG allocates the memory for the hash
        // object itself.
        if (!alg || bcrypt().CreateHash(alg, &handle_, nullptr, 0, nullptr, 0, 0) != 0) handle_ = nullptr;
    }
    ~Hash() {
        if (handle_) bcrypt().DestroyHash(handle_);
    }
    BCRYPT_HASH_HANDLE get() const { return handle_; }

private:
    BCRYPT_HASH_HANDLE handle_ = nullptr;
};

}  // namespace

// A failure at any step yields an all-zero digest; there is no separate error result. The hash is
// declared after its provider and is therefore destroyed before it.
Digest sha256(const std::uint8_t* data, std::size_t len) {
    Digest out{};
    if (!bcrypt().loaded()) return out;
    Provider alg(BCRYPT_SHA256_ALGORITHM);
    Hash hash(alg.get());
    if (!hash.get()) return out;
    // BCryptHashData takes at most a ULONG per call.
    constexpr std::size_t kPieceBytes = 1u << 30;
    // An input of 2.5 GiB goes in as 1, 1 and 0.5 GiB. Empty input skips the loop and still gets
    // the proper digest of zero bytes.
    for (std::size_t done = 0; done < len;) {
        const std::size_t n = len - done < kPieceBytes ? len - done : kPieceBytes;
        // The cast is needed because the parameter is not const, though the data is only read.
        if (bcrypt().HashData(hash.get(), const_cast<PUCHAR>(data + done), static_cast<ULONG>(n), 0) != 0)
            return Digest{};
        done += n;
    }
    if (bcrypt().FinishHash(hash.get(), out.data(), static_cast<ULONG>(out.size()), 0) != 0) return Digest{};
    return out;
}

bool ecdsa_p256_verify(const std::uint8_t key[64], const Digest& digest, const std::uint8_t sig[64]) {
    if (!bcrypt().loaded()) return false;
    // The CNG public key blob: "ECS1", the key size 32 (little-endian), then X and Y.
    UCHAR blob[72] = {'E', 'C', 'S', '1', 32, 0, 0, 0};
    // The 8 header bytes and the 64 of the key fill the 72-byte blob exactly.
    std::memcpy(blob + 8, key, 64);
    UCHAR hash[32];
    // The digest and signature are copied into local arrays because CNG takes them through
    // non-const pointers.
    std::memcpy(hash, digest.data(), sizeof hash);
    UCHAR signature[64];
    std::memcpy(signature, sig, sizeof signature);

    Provider alg(BCRYPT_ECDSA_P256_ALGORITHM);
    if (!alg.get()) return false;
    // Declared after alg so that the key is destroyed before its provider is closed.
    Key pub;
    if (bcrypt().ImportKeyPair(alg.get(), nullptr, BCRYPT_ECCPUBLIC_BLOB, pub.out(), blob, sizeof blob, 0) !=
        0)
        return false;
    // CNG takes r and s as plain 64 bytes, so no DER encoding is needed here. A wrong signature
    // and an internal error both give a nonzero status and so false.
    return bcrypt().VerifySignature(pub.get(), nullptr, hash, sizeof hash, signature, sizeof signature, 0) ==
           0;
}

}  // namespace brantelo::platform
