// One game file on its way into the server tree: read once in pieces, hashed and compressed on the
// way, its payload container written under its content's tag; or, when the payload an earlier
// publication made for it holds the same content, that payload taken as it is.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "tools/publisher/game_files.h"
#include "tools/publisher/previous_tree.h"
#include "tools/publisher/progress.h"
#include "tools/publisher/staging.h"

struct FileOutcome {
    std::string error;  // empty on success
    std::string hash;   // SHA-256 of the content, 64 lower-case hexadecimal digits
    uint32_t size = 0;  // bytes read
    uint32_t compressedLength = 0;
    std::filesystem::path payload;  // the container, below the output folder
    bool reused = false;
};

// "<folder>/<name><tag>" below `out`: where the launcher asks for the file's payload.
std::filesystem::path PayloadPath(const std::filesystem::path& out, const GameFile& file, const std::string& hash);

// `progress` may be null when the bytes were counted before.
FileOutcome CompressFile(const GameFile& file, const std::filesystem::path& out, Staging& staging, Progress* progress);
// Whether the file holds exactly what `entry`'s payload inflates to, both read side by side in pieces;
// `compressedLength` is then the payload's stream length.
bool SameContent(const GameFile& file, const PreviousEntry& entry, Progress& progress, uint32_t& compressedLength);
// Puts `entry`'s payload at the file's place below `out`: nothing to do when it is already there, a link
// to it where the system allows one, a copy otherwise.
FileOutcome ReusePayload(const GameFile& file, const PreviousEntry& entry, uint32_t compressedLength,
                         const std::filesystem::path& out, Staging& staging);
