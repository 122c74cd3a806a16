/*
 * Tests reading and writing packages. WalkPackage hands a PackageSink the folder table, each
 * record's content and the two manifest containers. The tests cover a golden file, round trips
 * through PackageWriter, cuts at many lengths, partly downloaded packages, bad folder tables,
 * cursor bounds, the failure a walk reports, and record checks against the manifests' digests.
 * MemoryOutput and Collect keep everything the walk hands over in memory, so each test can compare
 * paths and content afterwards. The file ends with the digest helpers and Sha256 itself.
 */
#include "update/core/package_format.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <sstream>

#include "tests/core/fixtures.h"
#include "update/core/container.h"
#include "update/core/content_digest.h"
#include "update/core/manifest_format.h"
#include "update/core/package_walk.h"
#include "update/core/sha256.h"

namespace {

// path is folder text joined directly to the name, and content holds every byte written for that
// record.
struct ExtractedFile {
    std::wstring path;
    std::string content;
};

// One record's content, kept once committed.
class MemoryOutput : public FileOutput {
public:
    // files_ is a reference, so the vector passed in must outlive this output.
    MemoryOutput(std::vector<ExtractedFile>& files, std::wstring path) : files_(files), file_{std::move(path), {}} {}
    bool Write(const void* bytes, size_t count) override {
        // largestPiece is static, so it records the largest single Write across every output in
        // the test run.
        largestPiece = std::max(largestPiece, count);
        file_.content.append(static_cast<const char*>(bytes), count);
        return true;
    }
    Failure WriteFailure() const override { return Failure(); }
    // Only Commit adds the file to the list. An output that never commits leaves files unchanged,
    // which is how the tests see that a refused record was not handed over.
    Failure Commit() override {
        files_.push_back(file_);
        return Failure();
    }

    static size_t largestPiece;

private:
    std::vector<ExtractedFile>& files_;
    ExtractedFile file_;
};
size_t MemoryOutput::largestPiece = 0;

// Keeps whatever the walk hands over.
class Collect : public PackageSink {
public:
    Failure OnFolders(const std::vector<std::wstring>& found) override {
        folders = found;
        return Failure();
    }
    // Each record gets a fresh in-memory output. The path is a plain concatenation, so the
    // folder's trailing slash is what separates it from the name.
    Failure OnFile(const std::wstring& folder, const std::wstring& name, std::unique_ptr<FileOutput>& out) override {
        out = std::make_unique<MemoryOutput>(files, folder + name);
        return Failure();
    }
    // As these tests use it, index 0 is the main manifest and index 1 the special one.
    Failure OnManifest(int index, const std::wstring& tag, const std::string& container) override {
        tags[index] = tag;
        containers[index] = container;
        return Failure();
    }

    std::vector<std::wstring> folders;
    std::vector<ExtractedFile> files;
    std::wstring tags[2];
    std::string containers[2];
};

bool ReadAll(ByteSource& source, std::vector<std::wstring>& folders, std::vector<ExtractedFile>& files,
             std::wstring tags[2], std::string containers[2]) {
    // Results are copied out only when the walk succeeds, so on failure the caller's vectors keep
    // what they held.
    Collect sink;
    // "p" is the package name that failure texts would quote.
    if (WalkPackage(source, sink, L"p").Failed()) return false;
    folders = sink.folders;
    files = sink.files;
    for (int i = 0; i < 2; ++i) {
        tags[i] = sink.tags[i];
        containers[i] = sink.containers[i];
    }
    return true;
}

TEST(Package, GoldenFileReadsAsTheOtherImplementationWroteIt) {
    MemorySource source(ReadFixture("package.bin"));
    std::vector<std::wstring> folders;
    std::vector<ExtractedFile> files;
    std::wstring tags[2];
    std::string containers[2];
    ASSERT_TRUE(ReadAll(source, folders, files, tags, containers));
    EXPECT_EQ(folders, (std::vector<std::wstring>{L"data/", L"data/sub/", L"中文目录/"}));
    struct Expected {
        std::wstring path;
        size_t size;
        std::string sha256;
    } expected[] = {
        {L"data/a.txt", 5, "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824"},
        {L"中文目录/图片.png", 10240, "e96760a87768717bcebcfd25ddc7d46b4dbc95a4b0014def080c08539f7d90d0"},
        {L"data/sub/empty.dat", 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    };
    ASSERT_EQ(files.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(files[i].path, expected[i].path);
        EXPECT_EQ(files[i].content.size(), expected[i].size);
        EXPECT_EQ(Sha256Hex(files[i].content), expected[i].sha256);
    }
    EXPECT_EQ(tags[0], L"man1abcd");
    // The main manifest container arrives byte for byte as the manifest fixture that
    // manifest_format_test parses.
    EXPECT_EQ(containers[0], ReadFixture("manifest.bin"));
    EXPECT_EQ(Sha256Hex(containers[0]), "be3ed6fb19e3f4cb8b31ad59784f5737c6447f9bd26c8659ceea5238cb17a364");
    // The special manifest has an empty tag but still carries a container.
    EXPECT_EQ(tags[1], L"");
    EXPECT_EQ(Sha256Hex(containers[1]), "7c67cbe770c046729e3f5ad8adc8b1d168d9060155401d5a0362ca1ffcf0c099");
}

// Two files go in folders 0 and 1. The second holds 20000 bytes, and each manifest container wraps
// a one-letter payload.
std::string SamplePackage() {
    std::stringstream out;
    PackageWriter writer(out);
    writer.AddFile(0, "a.txt", "alpha");
    writer.AddFile(1, "\xD3\xCE.bin", std::string(20000, '\x07'));
    writer.Finish({"data/", "sub/"}, "main1234", MakeContainer("m"), "", MakeContainer("s"));
    return out.str();
}

TEST(Package, WriterAndReaderAgree) {
    MemorySource source(SamplePackage());
    std::vector<std::wstring> folders;
    std::vector<ExtractedFile> files;
    std::wstring tags[2];
    std::string containers[2];
    ASSERT_TRUE(ReadAll(source, folders, files, tags, containers));
    ASSERT_EQ(files.size(), 2u);
    // The name's bytes are decoded into the wide path shown here, and the folder text comes first.
    EXPECT_EQ(files[1].path, L"sub/游.bin");
    EXPECT_EQ(files[1].content, std::string(20000, '\x07'));
    EXPECT_EQ(tags[0], L"main1234");
    EXPECT_EQ(containers[1], MakeContainer("s"));
}

TEST(Package, ReadsNothingPastTheEnd) {
    const std::string whole = SamplePackage();
    // Every cut of the package fails somewhere and never reads outside it.
    for (size_t length = 0; length < whole.size(); length += 7) {
        MemorySource source(whole.substr(0, length));
        std::vector<std::wstring> folders;
        std::vector<ExtractedFile> files;
        std::wstring tags[2];
        std::string containers[2];
        EXPECT_FALSE(ReadAll(source, folders, files, tags, containers)) << length;
    }
}

TEST(Package, WhatThePartReceivedSoFarInflatesTo) {
    const std::string whole = SamplePackage();
    MemorySource full(whole);
    // The cursor starts at the first record, past the package's fixed head.
    PackageCursor cursor(full, kPackageRecordsOffset);
    PackageRecord first, second;
    // Skipping the first record's compressed data leaves the cursor on the second record's header.
    ASSERT_TRUE(ReadRecordHeader(cursor, first) && cursor.Skip(first.compressedLength));
    ASSERT_TRUE(ReadRecordHeader(cursor, second));
    // A record counts once its header has arrived, whether or not its data has.
    const struct {
        uint64_t length;
        uint64_t inflated;
    } cases[] = {
        {0, 0}, {6, 0}, {first.dataOffset - 1, 0}, {first.dataOffset, 5}, {second.dataOffset - 1, 5},
        {second.dataOffset, 20005}, {whole.size(), 20005},
    };
    for (const auto& c : cases) {
        MemorySource part(whole.substr(0, static_cast<size_t>(c.length)));
        EXPECT_EQ(InflatedSoFar(part), c.inflated) << c.length;
    }
}

// Each table is a 2-byte count followed by length-prefixed texts, as the cases are built. Every
// table must be refused, and the output vector must keep its old content rather than a partial
// list.
TEST(Package, RefusesBadFolderTables) {
    struct Case {
        const char* what;
        std::string table;
    } cases[] = {
        {"negative count", std::string("\xFF\xFF", 2)},
        {"count past the end", std::string("\x02\x00\x01\x00x", 5)},
        {"folder leaving the game folder", std::string("\x01\x00\x03\x00../", 7)},
        {"UNC folder", std::string("\x01\x00\x04\x00//x/", 8)},
    };
    for (auto& c : cases) {
        MemorySource source(c.table);
        PackageCursor cursor(source, 0);
        std::vector<std::wstring> folders{L"kept"};
        EXPECT_FALSE(ReadPackageFolders(cursor, folders)) << c.what;
        EXPECT_EQ(folders, std::vector<std::wstring>{L"kept"}) << c.what;
    }
}

// The source has 10 bytes and the cursor starts at offset 4, so 7 bytes run past the end and 6
// bytes fit exactly. A huge count must fail without being tried as an allocation.
TEST(Package, ByteCountsPastTheEndAreRefusedBeforeAllocating) {
    MemorySource source("0123456789");
    PackageCursor cursor(source, 4);
    std::string bytes;
    EXPECT_FALSE(cursor.ReadBytes(7, bytes));
    EXPECT_FALSE(cursor.ReadBytes(0xFFFFFFF0u, bytes));
    EXPECT_TRUE(cursor.ReadBytes(6, bytes));
    EXPECT_EQ(bytes, "456789");
    cursor.MoveTo(100);
    // After a move past the end, at least one of the zero-byte skip and the one-byte read must
    // fail.
    EXPECT_FALSE(cursor.Skip(0) && cursor.ReadBytes(1, bytes));
}

// Each package has one file with a bad folder index or an unsafe path, or is cut short. The test
// checks the failure's text and caption, and that no file reached the sink.
TEST(Package, WalkReportsWhereItStopped) {
    struct Case {
        const char* what;
        std::vector<std::string> folders;
        int16_t folderIndex;
        std::string name;
        const wchar_t* text;
        const wchar_t* caption;
        size_t kept = std::string::npos;  // bytes of the package kept
    } cases[] = {
        {"folder index equal to the count", {"a/"}, 1, "x", L"Package FolderIdx Out of Range ,1", L"Error"},
        {"negative folder index", {"a/"}, -2, "x", L"Package FolderIdx Out of Range ,-2", L"Error"},
        {"name leaving the folder", {"a/"}, 0, "../../x", L"../../x,-3", L"解压文件失败"},
        {"folder and name merging into a device", {"co"}, 0, "n", L"n,-3", L"解压文件失败"},
        {"cut short", {"a/"}, 0, "x", L"p.pkg,-3", L"解压文件失败", 12},
    };
    for (auto& c : cases) {
        std::stringstream out;
        PackageWriter writer(out);
        writer.AddFile(c.folderIndex, c.name, "content");
        writer.Finish(c.folders, "", MakeContainer(""), "", MakeContainer(""));
        // substr with npos keeps the whole package, while a cut to 12 bytes makes the walk fail.
        // That failure quotes the package name "p.pkg".
        MemorySource source(out.str().substr(0, c.kept));
        Collect sink;
        const Failure failure = WalkPackage(source, sink, L"p.pkg");
        EXPECT_EQ(failure.what, c.text) << c.what;
        EXPECT_EQ(failure.caption, c.caption) << c.what;
        EXPECT_TRUE(sink.files.empty()) << c.what;
    }
}

// A package of two files whose manifests (main: a.txt, special: b.bin) give `hashes` for them.
std::string PackageWithHashes(const std::string& a, const std::string& b, const std::string hashes[2]) {
    // Each manifest names only one file in folder "data", so a.txt is checked only through the
    // main manifest and b.bin only through the special one.
    auto manifest = [](const std::string& name, const std::string& hash) {
        return MakeContainer(WriteManifestPayload(0, 0, {"data"}, {{name, hash, 0, 0}}));
    };
    std::stringstream out;
    PackageWriter writer(out);
    writer.AddFile(0, "a.txt", a);
    writer.AddFile(0, "b.bin", b);
    writer.Finish({"data/"}, "", manifest("a.txt", hashes[0]), "", manifest("b.bin", hashes[1]));
    return out.str();
}

// A record is checked only when its manifest gives a 64-digit digest, in either case. Version-like
// texts, or 63 digits, let altered content through.
TEST(Package, RecordsAreCheckedAgainstTheDigestsOfTheirManifests) {
    const std::string a = "alpha", b(3000, 'b');
    const std::string digestA = Sha256Hex(a), digestB = Sha256Hex(b);
    std::string upperB = digestB;
    for (char& c : upperB) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    struct Case {
        const char* what;
        std::string b;
        std::string hashes[2];
        const wchar_t* failure;  // empty: both files arrive
        size_t filesHanded;
    } cases[] = {
        {"both as published", b, {digestA, digestB}, L"", 2},
        {"digest in upper case", b, {digestA, upperB}, L"", 2},
        {"second record tampered", b + "x", {digestA, digestB}, L"b.bin,文件校验失败", 1},
        {"a record no digest names", b + "x", {digestA, "b-version-1"}, L"", 2},
        {"hash texts that are no digests", b + "x", {"a-version-1", "b-version-1"}, L"", 2},
        {"63 digits are no digest", b + "x", {digestA.substr(1), digestB.substr(1)}, L"", 2},
    };
    for (auto& c : cases) {
        MemorySource source(PackageWithHashes(a, c.b, c.hashes));
        Collect sink;
        const Failure failure = WalkPackage(source, sink, L"p.pkg");
        EXPECT_EQ(failure.what, c.failure) << c.what;
        if (failure.Failed()) {
            EXPECT_EQ(failure.caption, L"解压文件失败") << c.what;
        }
        ASSERT_EQ(sink.files.size(), c.filesHanded) << c.what;
        // a.txt is always right, so it is handed over even when b.bin then fails.
        EXPECT_EQ(sink.files[0].content, a) << c.what;
        // Manifests are handed over only after every file, so a failure on any file means no
        // manifest container arrives.
        EXPECT_EQ(sink.containers[0].empty(), failure.Failed()) << c.what << ": manifests come only after every file";
    }
}

// IsContentDigest needs exactly 64 hex digits. ContentMatches compares the SHA-256 of the content
// with a digest, and accepts any content when the hash is not a digest. LandingKey turns
// backslashes into slashes and drops a leading one, so manifest paths and package paths compare
// alike.
TEST(ContentDigest, WhatCountsAsADigestAndWhereAFileLands) {
    const std::wstring digest = L"2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824";
    EXPECT_TRUE(IsContentDigest(digest));
    EXPECT_TRUE(ContentMatches(digest, "hello"));
    EXPECT_FALSE(ContentMatches(digest, "hellO"));
    EXPECT_FALSE(IsContentDigest(digest.substr(0, 63) + L"g"));
    EXPECT_FALSE(IsContentDigest(digest + L"0"));
    EXPECT_TRUE(ContentMatches(L"v1.0.0.1", "anything"));
    struct Case {
        const wchar_t* path;
        const wchar_t* key;
    } cases[] = {
        {L"data\\a.txt", L"data/a.txt"},  // a manifest joins folder and name with a backslash
        {L"data/a.txt", L"data/a.txt"},     // the package's folder ending in "/"
        {L"\\a.txt", L"a.txt"},           // the manifest's root folder
        {L"data/sub\\a.txt", L"data/sub/a.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(LandingKey(c.path), c.key) << c.path;
}

TEST(Sha256, KnownDigests) {
    // These are the usual SHA-256 check inputs: empty text, "hello", and a million 'a' bytes.
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex("hello"), "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824");
    EXPECT_EQ(Sha256Hex(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    // Fed in uneven pieces, as a file is read, the digest is the same.
    const std::string text(100003, 'q');
    Sha256 pieces;
    // 4099 bytes is not a multiple of the 64-byte block, so pieces end mid-block and the last one
    // is short.
    for (size_t at = 0; at < text.size(); at += 4099) pieces.Update(text.data() + at, std::min<size_t>(4099, text.size() - at));
    EXPECT_EQ(pieces.HexDigest(), Sha256Hex(text));
    // HexDigest gives the digest once, and a second call returns empty text.
    EXPECT_EQ(pieces.HexDigest(), "") << "a spent hash gives nothing";
}

}  // namespace
