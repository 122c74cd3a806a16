/*
 * Tests staging package records and then placing them. MemoryStage keeps committed bytes in a map
 * keyed by each record's data offset, counts the outputs it opens, and logs each placement as a
 * path and its content. DigestedPackage builds a three-file package whose main manifest carries
 * each file's SHA-256, and DataOffsets walks its record headers to learn where each record's data
 * starts. The tests cut the package short to show that a later full StageRecords pass opens only
 * records not yet committed. They also show that PlaceStagedRecords places nothing when a staged
 * record is missing or differs from the manifest, and they check staged names, staged paths and
 * which folders move whole.
 */
#include "update/core/record_stage.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

#include "update/core/container.h"
#include "update/core/manifest_format.h"
#include "update/core/package_walk.h"
#include "update/core/sha256.h"

namespace {

// Staged contents by where their records' data lies, and what was placed where.
class MemoryStage : public RecordStage {
public:
    // What Commit stored for one record: its bytes and the hex digest handed to Commit.
    struct Staged {
        std::string content, digest;
    };

    // A record counts as staged when an entry exists at its data offset, and the digest committed
    // with it is handed back. The lock is needed because Commit writes the map from hashing
    // threads.
    bool Find(const PackageRecord& record, std::string& hexDigest) const override {
        std::lock_guard<std::mutex> hold(lock);
        const auto found = staged.find(record.dataOffset);
        if (found == staged.end()) return false;
        hexDigest = found->second.digest;
        return true;
    }
    // Every call is counted so a test can see how many records were inflated again. The output
    // buffers on its own and reaches the map only at Commit.
    Failure Open(const PackageRecord& record, std::unique_ptr<StagedOutput>& out) override {
        ++opened;
        out = std::make_unique<Output>(*this, record.dataOffset);
        return Failure();
    }
    // Each placement's content is moved out of the map under its folder plus name. at() throws
    // std::out_of_range for an offset never staged, and the second argument is ignored.
    Failure Place(const std::vector<Placement>& placements, const std::vector<std::wstring>&) override {
        for (const auto& placement : placements) {
            placed.emplace_back(placement.folder + placement.record.name, staged.at(placement.record.dataOffset).content);
            staged.erase(placement.record.dataOffset);
        }
        return Failure();
    }

    mutable std::mutex lock;  // records are committed on the thread that hashed them
    // Keyed by data offset, so staging the same record again overwrites its entry rather than
    // adding one.
    std::map<uint64_t, Staged> staged;
    std::vector<std::pair<std::wstring, std::string>> placed;
    // Reset by a test between passes so it counts only the outputs opened by the second pass.
    int opened = 0;

private:
    // Buffers every written byte in memory. Write never fails, so WriteFailure and Close have
    // nothing to report.
    class Output : public StagedOutput {
    public:
        Output(MemoryStage& stage, uint64_t dataOffset) : stage_(stage), dataOffset_(dataOffset) {}
        bool Write(const void* bytes, size_t count) override {
            content_.append(static_cast<const char*>(bytes), count);
            return true;
        }
        Failure WriteFailure() const override { return Failure(); }
        void Close() override {}
        // Only here does a record become visible to Find. A record whose body was cut off is never
        // committed, which the cut test relies on.
        Failure Commit(const std::string& hexDigest) override {
            std::lock_guard<std::mutex> hold(stage_.lock);
            stage_.staged[dataOffset_] = {content_, hexDigest};
            return Failure();
        }

    private:
        MemoryStage& stage_;
        const uint64_t dataOffset_;
        std::string content_;
    };
};

// Keeps the folders and manifests the placing hands over.
class Manifests : public PackageSink {
public:
    Failure OnFolders(const std::vector<std::wstring>&) override { return Failure(); }
    // Stores each container by its index. The array has room for indices 0 and 1 only, and tests
    // check that slot 0 stays empty until every file is placed.
    Failure OnManifest(int index, const std::wstring&, const std::string& container) override {
        containers[index] = container;
        return Failure();
    }
    std::string containers[2];
};

// The second is large enough to be hashed beside its writing.
const std::string kFiles[3][2] = {{"a.txt", "alpha"}, {"b.bin", std::string(3 << 19, 'b')}, {"c.txt", "gamma"}};

// The three files in "data/", their digests in the main manifest.
std::string DigestedPackage() {
    // Each manifest entry pairs a file name with the SHA-256 hex of its content; the two zeros are
    // passed as given.
    std::vector<ManifestRecord> entries;
    for (const auto& file : kFiles) entries.push_back({file[0], Sha256Hex(file[1]), 0, 0});
    std::stringstream out;
    PackageWriter writer(out);
    // All three files go to folder index 0, so the folder table {"data/"} puts them under "data/".
    // The middle file is 3 << 19 = 1,572,864 bytes long.
    for (const auto& file : kFiles) writer.AddFile(0, file[0], file[1]);
    // The main manifest container wraps a payload naming the folder "data" and the three digested
    // entries. The other container wraps an empty payload.
    writer.Finish({"data/"}, "", MakeContainer(WriteManifestPayload(0, 0, {"data"}, entries)), "", MakeContainer(""));
    return out.str();
}

// Starting at kPackageRecordsOffset, each step reads a record header and then skips its compressed
// data. The walk stops after three records or at the first failed read, so a short result means
// the package did not parse.
std::vector<uint64_t> DataOffsets(const std::string& package) {
    MemorySource source(package);
    PackageCursor cursor(source, kPackageRecordsOffset);
    std::vector<uint64_t> offsets;
    PackageRecord record;
    while (offsets.size() < 3 && ReadRecordHeader(cursor, record) && cursor.Skip(record.compressedLength))
        offsets.push_back(record.dataOffset);
    return offsets;
}

TEST(RecordStage, AfterACutOnlyTheRecordsNotYetStagedAreInflatedAndAllArePlaced) {
    const std::string whole = DigestedPackage();
    const std::vector<uint64_t> offsets = DataOffsets(whole);
    ASSERT_EQ(offsets.size(), 3u);
    // Where the body was cut, and how many records were whole before the cut.
    const struct {
        // The cuts work as follows. Byte 6 leaves no record whole. offsets[1] + 10 falls inside
        // the large second record, so only the first survives. offsets[2] and offsets[2] + 3 stop
        // at or inside the third record's data, so two survive.
        uint64_t cut;
        int staged;
    } cases[] = {{6, 0}, {offsets[1] + 10, 1}, {offsets[2], 2}, {offsets[2] + 3, 2}};
    for (const auto& c : cases) {
        MemoryStage stage;
        MemorySource part(whole.substr(0, static_cast<size_t>(c.cut)));
        // The truncated pass must fail, yet still commit every record that was whole before the
        // cut.
        EXPECT_TRUE(StageRecords(part, stage, L"p.pkg").Failed()) << c.cut;
        ASSERT_EQ(stage.staged.size(), static_cast<size_t>(c.staged)) << c.cut << ": a cut record is not kept";
        stage.opened = 0;
        MemorySource source(whole);
        ASSERT_FALSE(StageRecords(source, stage, L"p.pkg").Failed()) << c.cut;
        // Only records missing from the stage are opened again. For example, a cut at offsets[1] +
        // 10 leaves one staged, so the full pass opens 3 - 1 = 2 outputs.
        EXPECT_EQ(stage.opened, 3 - c.staged) << c.cut;
        Manifests sink;
        ASSERT_FALSE(PlaceStagedRecords(source, sink, stage, L"p.pkg").Failed()) << c.cut;
        ASSERT_EQ(stage.placed.size(), 3u) << c.cut;
        // Placements are expected in package order, each under "data/" with its original content.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(stage.placed[i].first, L"data/" + std::wstring(kFiles[i][0].begin(), kFiles[i][0].end()));
            EXPECT_EQ(stage.placed[i].second, kFiles[i][1]) << c.cut;
        }
        // The main manifest reaches the sink after the files are placed.
        EXPECT_FALSE(sink.containers[0].empty()) << c.cut;
    }
}

TEST(RecordStage, NothingIsPlacedWhenAStagedRecordIsNotWhatTheManifestsPublish) {
    const std::string whole = DigestedPackage();
    const std::vector<uint64_t> offsets = DataOffsets(whole);
    ASSERT_EQ(offsets.size(), 3u);
    const struct {
        const char* what;
        bool drop;  // the second record is missing rather than other bytes
        const wchar_t* failure;
    } cases[] = {
        {"staged from other bytes", false, L"b.bin,文件校验失败"},
        {"never staged", true, L"p.pkg,-3"},
    };
    for (const auto& c : cases) {
        MemoryStage stage;
        MemorySource source(whole);
        ASSERT_FALSE(StageRecords(source, stage, L"p.pkg").Failed());
        // Either the second record is removed, or it is replaced by other bytes stored with their
        // own correct digest. In the second case Find still succeeds, but the digest no longer
        // matches the manifest.
        if (c.drop) stage.staged.erase(offsets[1]);
        else stage.staged[offsets[1]] = {"other", Sha256Hex("other")};
        Manifests sink;
        // The failure text is compared verbatim. It names b.bin in the first case and the package
        // with code -3 in the second.
        EXPECT_EQ(PlaceStagedRecords(source, sink, stage, L"p.pkg").what, c.failure) << c.what;
        // Every record is checked before any is placed, so the first record, which is intact, is
        // not placed either.
        EXPECT_TRUE(stage.placed.empty()) << c.what << ": not even the records before it";
        EXPECT_TRUE(sink.containers[0].empty()) << c.what << ": the manifests come only after every file";
    }
}

// StagedName joins the decimal offset and the digest with a hyphen. The parse cases accept digits,
// then a hyphen, then a lowercase digest, which may be empty. They refuse a missing offset, a
// non-digit before the hyphen, an uppercase digest and an offset past the 64-bit maximum of
// 18446744073709551615, such as 12345678901234567890.
TEST(RecordStage, StagedNamesCarryTheOffsetAndTheDigest) {
    EXPECT_EQ(StagedName(123, "ab09"), L"123-ab09");
    const struct {
        const wchar_t* name;
        bool parses;
        uint64_t offset;
        const char* digest;
    } cases[] = {
        {L"123-ab09", true, 123, "ab09"},
        {L"6-", true, 6, ""},
        {L"6.kftmp", false, 0, ""},
        {L"stamp", false, 0, ""},
        {L"-ab", false, 0, ""},
        {L"6-AB", false, 0, ""},
        {L"6x-ab", false, 0, ""},
        {L"12345678901234567890-ab", false, 0, ""},
    };
    for (const auto& c : cases) {
        uint64_t offset = 0;
        std::string digest;
        EXPECT_EQ(ParseStagedName(c.name, offset, digest), c.parses) << c.name;
        if (!c.parses) continue;
        EXPECT_EQ(offset, c.offset) << c.name;
        EXPECT_EQ(digest, c.digest) << c.name;
    }
}

// With folder index 3 and data offset 77, a plain name is staged as "d3/<name>". A name with a
// separator, "..", a device name or a colon is staged under the bare offset "77".
TEST(RecordStage, APlainNameIsStagedInItsFoldersPlaceAnyOtherByOffset) {
    const struct {
        const wchar_t* name;
        const wchar_t* staged;
    } cases[] = {{L"a.txt", L"d3/a.txt"}, {L"中文.bin", L"d3/中文.bin"}, {L"sub/a.txt", L"77"}, {L"..", L"77"},
                 {L"CON", L"77"}, {L"a:b", L"77"}};
    for (const auto& c : cases) {
        PackageRecord record;
        record.folderIndex = 3;
        record.name = c.name;
        record.dataOffset = 77;
        EXPECT_EQ(StagedPath(record), c.staged) << c.name;
    }
}

// A folder moves whole only if it has records, all of them plain; it is not the top ("") or a name
// prefix without a slash ("pre"); and no other entry lands at the same place ignoring case. A
// parent is listed before a folder below it. One non-plain name or an index past the table empties
// the whole result, not just that folder's part.
TEST(RecordStage, OnlyAFolderThatAloneLandsWhereItsRecordsGoMovesWhole) {
    // Records by folder index (a name, or "" for a plain one), the table, the folders moved whole in order.
    const struct {
        const char* what;
        std::vector<std::pair<int, std::wstring>> records;
        std::vector<std::wstring> folders;
        std::vector<int> moved;
    } cases[] = {
        {"each its own", {{0, L"a"}, {1, L"b"}, {0, L"c"}}, {L"x/", L"y/"}, {0, 1}},
        {"a folder before those below it", {{0, L"a"}, {1, L"b"}}, {L"data/sub/", L"data/"}, {1, 0}},
        {"the top stays", {{0, L"a"}, {1, L"b"}}, {L"", L"x/"}, {1}},
        {"a prefix of names stays", {{0, L"a"}, {1, L"b"}}, {L"pre", L"x/"}, {1}},
        {"two entries landing alike", {{0, L"a"}, {1, L"b"}, {2, L"c"}}, {L"data/", L"Data/", L"x/"}, {2}},
        {"a folder without records", {{1, L"a"}}, {L"empty/", L"x/"}, {1}},
        {"a name that is not plain", {{0, L"a"}, {1, L"sub/b"}}, {L"x/", L"y/"}, {}},
        {"an index past the table", {{0, L"a"}, {5, L"b"}}, {L"x/"}, {}},
    };
    for (const auto& c : cases) {
        std::vector<Placement> placements;
        for (const auto& [index, name] : c.records) {
            Placement placement;
            // folderIndex is a 16-bit field, hence the cast from the table's int.
            placement.record.folderIndex = static_cast<int16_t>(index);
            placement.record.name = name;
            placements.push_back(placement);
        }
        EXPECT_EQ(FoldersToMoveWhole(placements, c.folders), c.moved) << c.what;
    }
}

}  // namespace
