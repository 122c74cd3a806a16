// libFuzzer target: any bytes as a manifest payload.
#include <cstddef>
#include <cstdint>
#include <string>

#include "update/core/manifest_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ManifestPayload manifest;
    std::wstring problem;
    // Entries are only exercised when parsing succeeds. ServerPath then runs on every parsed
    // entry, and its result is discarded.
    if (ParseManifestPayload(std::string(reinterpret_cast<const char*>(data), size), manifest, problem)) {
        for (const auto& entry : manifest.entries) (void)entry.second.ServerPath();
    }
    return 0;
}
