// A game folder, an output tree and the publisher's options for them, in a temporary folder that is
// removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tools/publisher/publish.h"

namespace fs = std::filesystem;

// A path below `folder` from UTF-8 text with "/".
fs::path Below(const fs::path& folder, const std::string& utf8);

std::string ReadBytes(const fs::path& path);
void WriteBytes(const fs::path& path, const std::string& bytes);

// Deterministic bytes: noise from a fixed seed, or lines of text.
std::string Noise(size_t size, unsigned seed);
std::string TextLines(size_t size, unsigned seed);

// "<sha256> <path>" for every file below `root`, paths in UTF-8 with "/", sorted by path.
std::string TreeDigests(const fs::path& root);

// Every file below `root` whose name ends with `suffix`.
std::vector<fs::path> FilesEndingWith(const fs::path& root, const std::string& suffix);

class PublisherTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The game every tree test starts from: Chinese names, an empty file, nested folders, special files,
    // and files spanning several read pieces, compressible and not.
    void MakeSampleGame();
    void Put(const std::string& relative, const std::string& content) { WriteBytes(Below(game_, relative), content); }
    PublishOptions Options(const fs::path& out) const;
    // Publishes and expects success.
    PublishSummary PublishTo(const fs::path& out);
    PublishSummary PublishWith(const PublishOptions& options);
    // Expects a refusal whose message names `named`, and nothing in `out` the launcher would take for
    // a publication: no package, manifest or miniver ini, and no temporary file.
    void ExpectRefused(const PublishOptions& options, const std::string& named);

    fs::path root_, game_, out_;
};
