// Reading one stored zlib stream back in pieces, as the launcher inflates it, and comparing its content
// with what the manifests say of it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <string>

#include "tools/publisher/progress.h"

// What the manifests say of one file.
struct Expected {
    std::string hash;
    uint32_t size = 0;
    std::filesystem::path payload;  // below the root
};

// The reason the stream of `compressed` bytes at `in`'s position does not match `expected`, or nothing.
std::string CheckStream(std::istream& in, uint32_t compressed, uint32_t inflated, const Expected& expected,
                        Progress& progress);

// The same for a payload container: its header, its length, then its stream.
std::string CheckPayload(const std::filesystem::path& path, const Expected& expected, Progress& progress);
