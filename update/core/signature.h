// Detached signatures of what the operator publishes: ECDSA on the P-256 curve over the SHA-256 of an
// object's bytes, made and checked by the system's cryptography (CNG on Windows, libcrypto elsewhere).
// Keys and signatures travel as raw bytes; their text forms are hexadecimal.
#pragma once

#include <cstddef>
#include <string>

constexpr size_t kDigestBytes = 32;
constexpr size_t kSignatureBytes = 64;   // r then s, 32 big-endian bytes each
constexpr size_t kPublicKeyBytes = 65;   // the uncompressed point: 0x04, X, Y
constexpr size_t kPrivateKeyBytes = 96;  // X, Y, then the secret d

struct SigningKeys {
    std::string privateKey;  // kPrivateKeyBytes
    std::string publicKey;   // kPublicKeyBytes
};

// A new key pair; both members empty when the system could not make one.
SigningKeys NewSigningKeys();
// The signature of a SHA-256 digest; empty when the key or the digest is malformed or the system failed.
std::string SignDigest(const std::string& privateKey, const std::string& digest);
// Whether `signature` is the holder of `publicKey`'s over `digest`; anything malformed is refused.
bool VerifyDigest(const std::string& publicKey, const std::string& digest, const std::string& signature);

// The raw SHA-256 digest of `bytes`; empty when the system could not hash.
std::string Sha256Digest(const std::string& bytes);
// Hexadecimal text (either case) as bytes; empty when the text is empty, odd or holds another character.
std::string BytesOfHex(const std::string& hex);

// Where an object's signature is published: "<object>.sig", before any query of the object's URL.
std::wstring SignatureUrl(const std::wstring& url);
