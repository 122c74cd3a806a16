// SHA-256 through CNG: one algorithm provider for the process, a hash object per digest.
#include <windows.h>
#include <bcrypt.h>

#include <vector>

#include "update/core/sha256.h"

namespace {

// Opened once and kept for the process: opening a provider is the slow part of a hash.
BCRYPT_ALG_HANDLE Provider() {
    static const BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE opened = nullptr;
        return BCryptOpenAlgorithmProvider(&opened, BCRYPT_SHA256_ALGORITHM, nullptr, 0) >= 0 ? opened : nullptr;
    }();
    return provider;
}

}  // namespace

struct Sha256::State {
    std::vector<UCHAR> object;  // the hash's working memory, which older systems want from the caller
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool ok = false;
    State() {
        DWORD length = 0, written = 0;
        const BCRYPT_ALG_HANDLE provider = Provider();
        if (!provider || BCryptGetProperty(provider, BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&length),
                                           sizeof length, &written, 0) < 0)
            return;
        object.resize(length);
        ok = BCryptCreateHash(provider, &hash, object.data(), length, nullptr, 0, 0) >= 0;
    }
    ~State() {
        if (hash) BCryptDestroyHash(hash);
    }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {}
Sha256::~Sha256() = default;

void Sha256::Update(const void* data, size_t size) {
    const UCHAR* bytes = static_cast<const UCHAR*>(data);
    // CNG takes a 32-bit count.
    while (state_->ok && size > 0) {
        const ULONG chunk = size > (1u << 30) ? (1u << 30) : static_cast<ULONG>(size);
        state_->ok = BCryptHashData(state_->hash, const_cast<PUCHAR>(bytes), chunk, 0) >= 0;
        bytes += chunk;
        size -= chunk;
    }
}

std::string Sha256::HexDigest() {
    UCHAR digest[32];
    if (!state_->ok || BCryptFinishHash(state_->hash, digest, sizeof digest, 0) < 0) return std::string();
    state_->ok = false;
    return HexOf(digest, sizeof digest);
}
