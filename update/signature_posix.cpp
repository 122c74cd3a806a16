// ECDSA P-256 through libcrypto's key interface; keys are built from their raw parts.
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <memory>

#include "update/core/signature.h"

namespace {

// Adapts a libcrypto free function into a deleter type, so each unique_ptr alias below releases
// its object with the matching call; Number uses BN_clear_free, so a private scalar is wiped when
// it is released.
template <typename T, void (*Free)(T*)>
struct Freer {
    void operator()(T* value) const { Free(value); }
};
using Key = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, Freer<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using Number = std::unique_ptr<BIGNUM, Freer<BIGNUM, BN_clear_free>>;
using Signature = std::unique_ptr<ECDSA_SIG, Freer<ECDSA_SIG, ECDSA_SIG_free>>;
using ParamBuilder = std::unique_ptr<OSSL_PARAM_BLD, Freer<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using Params = std::unique_ptr<OSSL_PARAM, Freer<OSSL_PARAM, OSSL_PARAM_free>>;

// Views a string's bytes as the unsigned pointer libcrypto takes, without copying, so the string
// must outlive each use of the pointer.
const unsigned char* Bytes(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// The key from its uncompressed point and, for a key pair, its secret.
Key MakeKey(const std::string& point, const std::string& secret) {
    // The point must be in the uncompressed SEC1 form, a 0x04 byte followed by X and Y. Any other
    // length or leading byte returns null before any library call.
    if (point.size() != kPublicKeyBytes || point[0] != 4) return nullptr;
    ParamBuilder builder(OSSL_PARAM_BLD_new());
    // An empty secret means a public key only. A non-empty secret is read as a big-endian unsigned
    // integer, so leading zero bytes do no harm.
    Number d(secret.empty() ? nullptr : BN_bin2bn(Bytes(secret), static_cast<int>(secret.size()), nullptr));
    // Any failed allocation or push returns null. The private scalar is pushed only when one was
    // given, and its presence later selects a key pair over a public key.
    if (!builder || (!secret.empty() && !d) ||
        !OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0) ||
        !OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size()) ||
        (d && !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PRIV_KEY, d.get())))
        return nullptr;
    Params params(OSSL_PARAM_BLD_to_param(builder.get()));
    KeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY* key = nullptr;
    // EVP_PKEY_fromdata fills `key` only on success, so an early return leaves nothing to release.
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
        EVP_PKEY_fromdata(context.get(), &key, d ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
        return nullptr;
    return Key(key);
}

// r and s, each padded to 32 bytes.
std::string RawOf(const std::string& der) {
    // d2i advances the cursor past what it parsed, hence a separate pointer rather than the
    // string's own data.
    const unsigned char* cursor = Bytes(der);
    Signature signature(d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(der.size())));
    if (!signature) return std::string();
    // The raw form is r then s, each a big-endian 32-byte field. BN_bn2binpad left-pads with
    // zeros, so an r of 31 significant bytes becomes one zero byte and then its 31 bytes. A value
    // too wide for 32 bytes fails and yields an empty string.
    std::string raw(kSignatureBytes, '\0');
    unsigned char* out = reinterpret_cast<unsigned char*>(&raw[0]);
    if (BN_bn2binpad(ECDSA_SIG_get0_r(signature.get()), out, 32) != 32 ||
        BN_bn2binpad(ECDSA_SIG_get0_s(signature.get()), out + 32, 32) != 32)
        return std::string();
    return raw;
}

// Reads the first 32 bytes as r and the next 32 as s, so the raw string must hold at least 64
// bytes; VerifyDigest checks its length before calling.
std::string DerOf(const std::string& raw) {
    Signature signature(ECDSA_SIG_new());
    BIGNUM* r = BN_bin2bn(Bytes(raw), 32, nullptr);
    BIGNUM* s = BN_bin2bn(Bytes(raw) + 32, 32, nullptr);
    // ECDSA_SIG_set0 takes ownership of r and s only on success. On any failure they are still
    // ours and are freed here, and BN_free accepts null.
    if (!signature || !r || !s || ECDSA_SIG_set0(signature.get(), r, s) != 1) {
        BN_free(r);
        BN_free(s);
        return std::string();
    }
    unsigned char* der = nullptr;
    // With a null output pointer, i2d allocates the buffer itself; its bytes are copied into the
    // string and then released with OPENSSL_free.
    const int length = i2d_ECDSA_SIG(signature.get(), &der);
    if (length <= 0) return std::string();
    std::string text(reinterpret_cast<char*>(der), static_cast<size_t>(length));
    OPENSSL_free(der);
    return text;
}

}  // namespace

// Returns the private key as X‖Y‖d, the public point without its 0x04 prefix followed by the
// 32-byte scalar, and the public key as the full uncompressed point. SignDigest splits the private
// form back at byte 64.
SigningKeys NewSigningKeys() {
    Key key(EVP_EC_gen("P-256"));
    unsigned char point[kPublicKeyBytes];
    size_t length = 0;
    BIGNUM* secret = nullptr;
    if (!key || EVP_PKEY_get_octet_string_param(key.get(), OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point, &length) != 1 ||
        length != kPublicKeyBytes || point[0] != 4 || EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_PRIV_KEY, &secret) != 1)
        return SigningKeys();
    // Owning the scalar here clears it on every return below.
    const Number d(secret);
    std::string raw(32, '\0');
    // Padding to 32 keeps a scalar with leading zero bytes at full width.
    if (BN_bn2binpad(d.get(), reinterpret_cast<unsigned char*>(&raw[0]), 32) != 32) return SigningKeys();
    const std::string publicKey(reinterpret_cast<const char*>(point), sizeof point);
    return SigningKeys{publicKey.substr(1) + raw, publicKey};
}

std::string SignDigest(const std::string& privateKey, const std::string& digest) {
    if (privateKey.size() != kPrivateKeyBytes || digest.size() != kDigestBytes) return std::string();
    // libcrypto's key needs the public point as well as d, so the stored X‖Y gets its 0x04 prefix
    // back.
    const Key key = MakeKey('\x04' + privateKey.substr(0, 64), privateKey.substr(64));
    KeyContext context(key ? EVP_PKEY_CTX_new(key.get(), nullptr) : nullptr);
    size_t length = 0;
    // The first sign call, with a null buffer, only reports the largest DER length. The second
    // call writes the signature and sets `length` to its real size, which can be shorter, hence
    // the resize.
    if (!context || EVP_PKEY_sign_init(context.get()) != 1 ||
        EVP_PKEY_sign(context.get(), nullptr, &length, Bytes(digest), digest.size()) != 1)
        return std::string();
    std::string der(length, '\0');
    if (EVP_PKEY_sign(context.get(), reinterpret_cast<unsigned char*>(&der[0]), &length, Bytes(digest), digest.size()) != 1)
        return std::string();
    der.resize(length);
    // Converts DER to the fixed r‖s layout that VerifyDigest takes.
    return RawOf(der);
}

bool VerifyDigest(const std::string& publicKey, const std::string& digest, const std::string& signature) {
    // Length checks come first and the point's form is checked inside MakeKey, so a bad key, a bad
    // signature encoding or any setup failure all read as false.
    if (digest.size() != kDigestBytes || signature.size() != kSignatureBytes) return false;
    const Key key = MakeKey(publicKey, std::string());
    const std::string der = DerOf(signature);
    KeyContext context(key && !der.empty() ? EVP_PKEY_CTX_new(key.get(), nullptr) : nullptr);
    // Only a result of 1 counts; 0 for a mismatch and a negative value for an error both give
    // false.
    return context && EVP_PKEY_verify_init(context.get()) == 1 &&
           EVP_PKEY_verify(context.get(), Bytes(der), der.size(), Bytes(digest), digest.size()) == 1;
}
