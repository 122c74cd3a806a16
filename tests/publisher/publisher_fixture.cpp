/*
 * These helpers build a fixed sample game in a per-test temporary folder, run Publish on it, and
 * compare output trees by digest. SetUp clears and recreates root_/game, and TearDown removes
 * root_, so every test starts empty. MakeSampleGame and Options supply the same game and version
 * texts to every test. PublishWith expects success, and ExpectRefused expects failure and then
 * checks that the output folder holds nothing that looks published.
 */
#include "tests/publisher/publisher_fixture.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "update/core/sha256.h"

// u8path lets UTF-8 names, such as the Chinese folder, become native paths on every platform.
fs::path Below(const fs::path& folder, const std::string& utf8) { return folder / fs::u8path(utf8); }

// A file that cannot be opened reads as an empty string.
std::string ReadBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Parent folders are created first, so any relative path below the game can be written directly.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good()) << path.string();
}

std::string Noise(size_t size, unsigned seed) {
    std::mt19937 random(seed);  // its output sequence is the same on every platform
    std::string bytes(size, '\0');
    for (auto& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

std::string TextLines(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < size) text += "line " + std::to_string(random() % 1000) + " of a generated game file\r\n";
    text.resize(size);
    return text;
}

// Only regular files are listed, so empty folders do not affect the result. Sorting makes the text
// independent of the order the iterator walks.
std::string TreeDigests(const fs::path& root) {
    std::vector<std::string> lines;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        // generic_u8string gives "/" separators on Windows too, so trees from any platform compare
        // equal.
        const std::string relative = entry.path().lexically_relative(root).generic_u8string();
        lines.push_back(relative + " " + Sha256Hex(ReadBytes(entry.path())));
    }
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

// No type check is made here, so a folder whose name ends with the suffix is listed too.
std::vector<fs::path> FilesEndingWith(const fs::path& root, const std::string& suffix) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().filename().u8string();
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            found.push_back(entry.path());
    }
    return found;
}

void PublisherTest::SetUp() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test's suite and name keep concurrent tests apart. The remove_all clears anything a
    // crashed earlier run left behind.
    root_ = fs::temp_directory_path() / ("kf_publisher_" + std::string(test->test_suite_name()) + "_" + test->name());
    fs::remove_all(root_);
    game_ = root_ / "game";
    out_ = root_ / "out";
    fs::create_directories(game_);
}

void PublisherTest::TearDown() { fs::remove_all(root_); }

void PublisherTest::MakeSampleGame() {
    Put("data/a.txt", "hello");
    Put("data/sub/empty.dat", "");
    Put(u8"中文目录/图片.png", Noise(10240, 7));
    Put("root.ini", "[top]\r\nkey=1\r\n");
    Put("deep/x/y/z.bin", std::string(200000, 'z'));
    Put("deep/x/special.dat", "special");
    std::string mixed;
    // The loop alternates 64 KiB blocks, text for even blocks and noise for odd ones, until the
    // file reaches 3 MiB: 3145728 / 65536 = 48 blocks exactly.
    for (unsigned block = 0; mixed.size() < (3u << 20); ++block)
        mixed += block % 2 ? Noise(65536, block) : TextLines(65536, block);
    Put("big/mixed.bin", mixed);
    Put("big/noise.bin", Noise(1536 << 10, 99));
    Put("big/text.txt", TextLines(5 << 20, 3));
}

PublishOptions PublisherTest::Options(const fs::path& out) const {
    PublishOptions options;
    options.game = game_;
    options.out = out;
    options.resInfoVersion = L"1.0.0.7";
    options.packVersion = L"pack20261212";
    options.manifest1Version = L"main00000001";
    options.manifest2Version = L"plus00000002";
    // This pattern matches data/sub/empty.dat and deep/x/special.dat.
    options.specialPattern = L"*.dat";
    return options;
}

PublishSummary PublisherTest::PublishTo(const fs::path& out) { return PublishWith(Options(out)); }

PublishSummary PublisherTest::PublishWith(const PublishOptions& options) {
    PublishSummary summary;
    std::string error;
    // EXPECT rather than ASSERT lets the summary still be returned after a failure.
    EXPECT_TRUE(Publish(options, summary, error)) << error;
    return summary;
}

void PublisherTest::ExpectRefused(const PublishOptions& options, const std::string& named) {
    PublishSummary summary;
    std::string error;
    EXPECT_FALSE(Publish(options, summary, error));
    EXPECT_NE(error.find(named), std::string::npos) << error;
    // An output folder that was never created holds no publication.
    if (!fs::exists(options.out)) return;
    // Each of these may exist but must be empty.
    for (const char* made : {"zuReleasePack", "zuRelease", "miniver.ini"})
        EXPECT_TRUE(!fs::exists(options.out / made) || fs::is_empty(options.out / made)) << made;
    // Temporary ".kfpart" files must not survive a refusal.
    EXPECT_TRUE(FilesEndingWith(options.out, ".kfpart").empty());
}
