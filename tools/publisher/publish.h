// Publishing a game folder as the server tree the launcher reads: manifests, package, payloads and the
// miniver ini's sections.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

struct PublishOptions {
    std::filesystem::path game;     // the game client folder to publish
    std::filesystem::path out;      // the server tree
    std::filesystem::path miniver;  // the miniver ini to update (default: out/miniver.ini)
    std::wstring resInfoVersion;
    std::wstring packVersion;
    std::wstring manifest1Version;
    std::wstring manifest2Version;
    std::wstring specialPattern;  // files whose relative path matches it go to the special manifest
    bool debug = false;
    uint16_t formatWord = 1;
};

struct PublishSummary {
    int mainFiles = 0;
    int specialFiles = 0;
    uint64_t bytes = 0;
    std::filesystem::path package;
};

// False with `error` set when something cannot be read, converted or written.
bool Publish(const PublishOptions& options, PublishSummary& summary, std::string& error);

// "*" any run of characters, "?" one character; matched against the whole text.
bool GlobMatch(const std::wstring& pattern, const std::wstring& text);
