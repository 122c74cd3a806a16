/*
 * Checks one stored zlib stream against its manifest entry. The declared length is compared first,
 * then the SHA-256 of the inflated bytes as they stream through, with each piece counted in
 * progress. CheckPayload opens a payload container and passes its stream to the same check.
 */
#include "tools/publisher/verify_stream.h"

#include "update/core/sha256.h"
#include "tools/publisher/stored_stream.h"

namespace fs = std::filesystem;

std::string CheckStream(std::istream& in, uint32_t compressed, uint32_t inflated, const Expected& expected,
                        Progress& progress) {
    // Compared before inflating, so a wrong length costs no reading. For example, 100 against 120
    // gives "holds 100 bytes where the manifest says 120".
    if (inflated != expected.size)
        return "holds " + std::to_string(inflated) + " bytes where the manifest says " + std::to_string(expected.size);
    Sha256 hash;
    const bool whole = InflateStored(in, compressed, inflated, [&](const uint8_t* data, size_t size) {
        hash.Update(data, size);
        progress.AddBytes(size);
        return true;
    });
    if (!whole) return "its stream does not inflate to its declared length";
    return hash.HexDigest() == expected.hash ? std::string() : "its content is not what the manifest's digest says";
}

std::string CheckPayload(const fs::path& path, const Expected& expected, Progress& progress) {
    std::ifstream in;
    uint32_t inflated = 0, compressed = 0;
    switch (OpenContainer(path, in, inflated, compressed)) {
        case ContainerState::Missing: return "missing or cut short";
        case ContainerState::WrongLength: return "its length is not the one its header declares";
        case ContainerState::Sound: break;
    }
    return CheckStream(in, compressed, inflated, expected, progress);
}
