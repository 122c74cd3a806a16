// SHA-256 through libcrypto's digest interface.
#include <openssl/evp.h>

#include "update/core/sha256.h"

struct Sha256::State {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // ok turns false at the first failed call, after which Update does nothing and HexDigest
    // returns empty.
    bool ok = context && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1;
    ~State() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {}
Sha256::~Sha256() = default;

void Sha256::Update(const void* data, size_t size) {
    if (state_->ok && size > 0) state_->ok = EVP_DigestUpdate(state_->context, data, size) == 1;
}

std::string Sha256::HexDigest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Anything but 32 bytes from SHA-256 also yields empty.
    if (!state_->ok || EVP_DigestFinal_ex(state_->context, digest, &length) != 1 || length != 32) return std::string();
    // The context is not initialized again, so a second HexDigest returns empty.
    state_->ok = false;
    return HexOf(digest, length);
}
