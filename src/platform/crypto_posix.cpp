// SHA-256 and ECDSA P-256 verification with OpenSSL's libcrypto (3.x, no deprecated calls).
#include "platform/crypto.h"

#include <memory>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>

namespace brantelo::platform {

namespace {

struct Free {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
    void operator()(ECDSA_SIG* p) const { ECDSA_SIG_free(p); }
    void operator()(BIGNUM* p) const { BN_free(p); }
    void operator()(unsigned char* p) const { OPENSSL_free(p); }
};
template <class T>
using Owned = std::unique_ptr<T, Free>;

// The public key from the uncompressed point 04 X Y; none when it is not a point of the curve.
Owned<EVP_PKEY> public_key(const std::uint8_t key[64]) {
    unsigned char point[65];
    point[0] = 0x04;
    for (int i = 0; i < 64; ++i) point[1 + i] = key[i];
    char group[] = "prime256v1";
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group, 0),
        OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point),
        OSSL_PARAM_construct_end(),
    };
    Owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    if (!ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1) return nullptr;
    EVP_PKEY* raw = nullptr;
    if (EVP_PKEY_fromdata(ctx.get(), &raw, EVP_PKEY_PUBLIC_KEY, params) != 1) return nullptr;
    return Owned<EVP_PKEY>(raw);
}

}  // namespace

Digest sha256(const std::uint8_t* data, std::size_t len) {
    Digest out{};
    unsigned int n = 0;
    EVP_Digest(data, len, out.data(), &n, EVP_sha256(), nullptr);
    return out;
}

namespace {

bool verify(const std::uint8_t key[64], const Digest& digest, const std::uint8_t sig[64]) {
    Owned<EVP_PKEY> pkey = public_key(key);
    if (!pkey) return false;

    // r and s as the DER structure that libcrypto verifies.
    Owned<ECDSA_SIG> es(ECDSA_SIG_new());
    Owned<BIGNUM> r(BN_bin2bn(sig, 32, nullptr));
    Owned<BIGNUM> s(BN_bin2bn(sig + 32, 32, nullptr));
    if (!es || !r || !s || ECDSA_SIG_set0(es.get(), r.get(), s.get()) != 1) return false;
    r.release();  // now owned by es
    s.release();
    unsigned char* der_raw = nullptr;
    const int der_len = i2d_ECDSA_SIG(es.get(), &der_raw);
    if (der_len <= 0) return false;
    Owned<unsigned char> der(der_raw);

    Owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, pkey.get(), nullptr));
    if (!ctx || EVP_PKEY_verify_init(ctx.get()) != 1) return false;
    return EVP_PKEY_verify(ctx.get(), der.get(), static_cast<std::size_t>(der_len), digest.data(),
                           digest.size()) == 1;
}

}  // namespace

bool ecdsa_p256_verify(const std::uint8_t key[64], const Digest& digest, const std::uint8_t sig[64]) {
    const bool valid = verify(key, digest, sig);
    ERR_clear_error();  // a refused key or signature leaves reasons in this thread's error queue
    return valid;
}

}  // namespace brantelo::platform
