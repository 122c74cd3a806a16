// SHA-256 from the system's cryptography (CNG on Windows, libcrypto elsewhere), for the publisher's
// content digests and the launcher's checks of what it installs.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Update(const void* data, size_t size);
    // The digest as 64 lower-case hexadecimal digits, or empty when the system could not hash; the
    // object is spent afterwards.
    std::string HexDigest();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Empty when the system could not hash.
std::string Sha256Hex(const std::string& bytes);

// 32 bytes as 64 lower-case hexadecimal digits.
std::string HexOf(const unsigned char* bytes, size_t count);
