// Reading a published tree back before it is uploaded: both manifests, every payload and the package,
// each checked the way the launcher reads it and against the manifests' digests.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

struct VerifyOptions {
    std::filesystem::path root;     // the server tree
    std::filesystem::path miniver;  // default: root/miniver.ini
    std::filesystem::path publicKey;  // when given, the signatures are checked against it too
    bool debug = false;
    unsigned threads = 0;           // 0: one per processor
    std::FILE* log = nullptr;       // progress; none when null
    bool terminal = false;          // a bar rather than lines
};

struct VerifyReport {
    size_t objects = 0;                 // manifests, payloads, the package and its records
    std::vector<std::string> problems;  // one line per object that does not match
    std::vector<std::string> warnings;  // what matches but the launcher will not take
};

// False with `error` when the miniver ini does not say what to check.
bool Verify(const VerifyOptions& options, VerifyReport& report, std::string& error);
