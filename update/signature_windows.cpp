// ECDSA P-256 through CNG: keys travel as the system's key blobs, whose parts are our raw forms.
#include <windows.h>
#include <bcrypt.h>

#include <vector>

#include "base/unique_handle.h"
#include "update/core/signature.h"

namespace {

using UniqueKey = UniqueHandle<BCRYPT_KEY_HANDLE, BCryptDestroyKey>;

// P-256's coordinates and scalar are each 32 bytes, the part length the blob header announces.
constexpr ULONG kPartBytes = 32;

// Opened once and kept for the process, like the hash provider.
BCRYPT_ALG_HANDLE Provider() {
    // A function-local static is initialised once, thread-safely, on the first call. A failed open
    // is kept as null, so every later call fails too, with no retry.
    static const BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE opened = nullptr;
        return BCryptOpenAlgorithmProvider(&opened, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0) >= 0 ? opened : nullptr;
    }();
    return provider;
}

// CNG takes non-const pointers even for input, hence the cast. NewSigningKeys and SignDigest also
// use it to let CNG write into a string's own buffer.
PUCHAR Bytes(const std::string& text) { return reinterpret_cast<PUCHAR>(const_cast<char*>(text.data())); }

// `parts` are X and Y, and for a private key d, as the blob carries them after its header.
UniqueKey ImportKey(const wchar_t* type, ULONG magic, const std::string& parts) {
    // The header holds the magic, which selects a P-256 public or private blob, and the length of
    // each part. The parts follow directly, so a public blob carries X‖Y and a private blob X‖Y‖d.
    BCRYPT_ECCKEY_BLOB header = {magic, kPartBytes};
    std::string blob(reinterpret_cast<const char*>(&header), sizeof header);
    blob += parts;
    UniqueKey key;
    // BCrypt calls return NTSTATUS values, where a negative value means failure.
    if (!Provider() || BCryptImportKeyPair(Provider(), nullptr, type, key.put(), Bytes(blob),
                                           static_cast<ULONG>(blob.size()), 0) < 0)
        return UniqueKey();
    return key;
}

}  // namespace

SigningKeys NewSigningKeys() {
    UniqueKey key;
    if (!Provider() || BCryptGenerateKeyPair(Provider(), key.put(), 256, 0) < 0 ||
        BCryptFinalizeKeyPair(key.get(), 0) < 0)
        return SigningKeys();
    // A private blob is the header followed by three 32-byte parts. The export must fill exactly
    // that size, or no keys are returned.
    std::string blob(sizeof(BCRYPT_ECCKEY_BLOB) + 3 * kPartBytes, '\0');
    ULONG written = 0;
    if (BCryptExportKey(key.get(), nullptr, BCRYPT_ECCPRIVATE_BLOB, Bytes(blob), static_cast<ULONG>(blob.size()),
                        &written, 0) < 0 ||
        written != blob.size())
        return SigningKeys();
    const std::string parts = blob.substr(sizeof(BCRYPT_ECCKEY_BLOB));
    // The private key is the three parts as exported, the same X‖Y‖d layout as the libcrypto path.
    // The public key is 0x04 followed by X‖Y.
    return SigningKeys{parts, '\x04' + parts.substr(0, 2 * kPartBytes)};
}

std::string SignDigest(const std::string& privateKey, const std::string& digest) {
    if (privateKey.size() != kPrivateKeyBytes || digest.size() != kDigestBytes) return std::string();
    // The stored private key is already the blob's parts, so it is imported without conversion.
    const UniqueKey key = ImportKey(BCRYPT_ECCPRIVATE_BLOB, BCRYPT_ECDSA_PRIVATE_P256_MAGIC, privateKey);
    std::string signature(kSignatureBytes, '\0');
    ULONG written = 0;
    // CNG signs the given hash and writes r‖s at fixed width, so no DER step is needed.
    if (!key || BCryptSignHash(key.get(), nullptr, Bytes(digest), kDigestBytes, Bytes(signature), kSignatureBytes,
                               &written, 0) < 0 ||
        written != kSignatureBytes)
        return std::string();
    return signature;
}

bool VerifyDigest(const std::string& publicKey, const std::string& digest, const std::string& signature) {
    if (publicKey.size() != kPublicKeyBytes || publicKey[0] != 4 || digest.size() != kDigestBytes ||
        signature.size() != kSignatureBytes)
        return false;
    // The 0x04 byte is checked above and dropped here, because the public blob carries only X‖Y.
    const UniqueKey key = ImportKey(BCRYPT_ECCPUBLIC_BLOB, BCRYPT_ECDSA_PUBLIC_P256_MAGIC, publicKey.substr(1));
    // Only a status of 0 counts as a valid signature; any other status gives false.
    return key && BCryptVerifySignature(key.get(), nullptr, Bytes(digest), kDigestBytes, Bytes(signature),
                                        kSignatureBytes, 0) == 0;
}
