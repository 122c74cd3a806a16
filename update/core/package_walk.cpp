/*
 * Walks a package in a fixed order. The header comes first. The manifests behind the records are
 * then read for their digests, followed by the folder table. Only then are the records read, each
 * inflated into the sink or placed from a stage, and finally the manifest blobs are handed to the
 * sink. The walk holds the folders and digests gathered in the early steps so that each record can
 * be resolved to a folder and checked against its published digest.
 */
#include "update/core/package_walk.h"

#include <zlib.h>

#include <utility>

#include "update/core/container.h"
#include "update/core/manifest_format.h"
#include "update/core/path_safety.h"
#include "update/core/sha256.h"

PackageWalk::PackageWalk(ByteSource& source, PackageSink& sink, std::wstring packagePath)
    : cursor(source, 0), source_(source), sink_(sink), packagePath_(std::move(packagePath)) {}

Failure PackageWalk::Corrupt() const { return CorruptPackage(packagePath_); }

Failure PackageWalk::Run(RecordStage* stage) {
    PackageHeader header;
    if (!ReadPackageHeader(source_, header)) return Corrupt();
    Failure failure = ReadDigests(header.recordCount);
    if (failure.Failed()) return failure;
    // The folder table is read before the records because each record names its folder by index
    // into it.
    cursor.MoveTo(header.folderTableOffset);
    failure = ReadFolderTable();
    if (failure.Failed()) return failure;
    // This moves back to the first record after jumping to the table.
    cursor.MoveTo(kPackageRecordsOffset);
    failure = stage ? PlaceFiles(header.recordCount, *stage) : ExtractFiles(header.recordCount);
    if (failure.Failed()) return failure;
    return StoreManifests();
}

Failure PackageWalk::ReadDigests(int recordCount) {
    // A separate cursor walks past every record's data without inflating it, to reach the manifest
    // blobs that follow.
    PackageCursor scan(source_, kPackageRecordsOffset);
    for (int i = 0; i < recordCount; ++i) {
        PackageRecord record;
        if (!ReadRecordHeader(scan, record) || !scan.Skip(record.compressedLength)) return Corrupt();
    }
    for (int index = 0; index < 2; ++index) {
        std::wstring tag, problem;
        std::string container, bytes;
        ManifestPayload manifest;
        if (!ReadManifestBlob(scan, tag, container)) return Corrupt();
        // A blob that does not inflate or parse adds no digests, but the walk goes on. Its records
        // are then extracted unchecked.
        if (InflateContainer(container, bytes) != Z_OK || !ParseManifestPayload(bytes, manifest, problem)) continue;
        AddDigests(manifest, digests_);
    }
    return Failure();
}

Failure PackageWalk::ReadFolderTable() {
    if (!ReadPackageFolders(cursor, folders_)) return Corrupt();
    return sink_.OnFolders(folders_);
}

Failure PackageWalk::ExtractFiles(int recordCount) {
    for (int i = 0; i < recordCount; ++i) {
        Failure failure = ExtractFile();
        if (failure.Failed()) return failure;
    }
    return Failure();
}

Failure PackageWalk::PlaceFiles(int recordCount, RecordStage& stage) {
    // Every record is checked before the first is moved: a package that fails leaves the game folder as it was.
    std::vector<Placement> placements;
    for (int i = 0; i < recordCount; ++i) {
        Placement placement;
        Failure failure = CheckStaged(stage, placement);
        if (failure.Failed()) return failure;
        placements.push_back(std::move(placement));
    }
    // Placement happens only once every record has passed CheckStaged.
    return stage.Place(placements, folders_);
}

Failure PackageWalk::NextRecord(PackageRecord& record, std::wstring& folder) {
    if (!ReadRecordHeader(cursor, record)) return Corrupt();
    // The index is checked before folders_ is indexed.
    if (record.folderIndex < 0 || record.folderIndex >= static_cast<int>(folders_.size()))
        return FailWithCode(L"Package FolderIdx Out of Range ", record.folderIndex, L"Error");
    folder = folders_[record.folderIndex];
    // Only the header is consumed here. Skipping the data leaves the cursor on the next record,
    // and the content is read later from record.dataOffset.
    if (!cursor.Skip(record.compressedLength)) return Corrupt();
    // The folder and name are checked joined, since only together do they say where the file
    // lands.
    if (!IsSafeRelativePath(folder + record.name)) return FailWithCode(record.name, Z_DATA_ERROR, L"解压文件失败");
    return Failure();
}

const std::wstring* PackageWalk::ExpectedDigest(const std::wstring& folder, const PackageRecord& record) const {
    const auto expected = digests_.find(LandingKey(folder + record.name));
    return expected == digests_.end() ? nullptr : &expected->second;
}

namespace {

Failure DigestDiffers(const PackageRecord& record) { return Fail(record.name + L",文件校验失败", L"解压文件失败"); }

}  // namespace

Failure PackageWalk::ExtractFile() {
    PackageRecord record;
    std::wstring folder;
    Failure failure = NextRecord(record, folder);
    if (failure.Failed()) return failure;
    std::unique_ptr<FileOutput> out;
    failure = sink_.OnFile(folder, record.name, out);
    if (failure.Failed()) return failure;
    // A record the manifests publish a digest for is hashed on its way to the file.
    const std::wstring* expected = ExpectedDigest(folder, record);
    std::string digest;
    // A digest is computed only when there is one to compare, so unchecked records skip the
    // hashing.
    failure = InflateRecord(source_, record, *out, expected ? &digest : nullptr);
    if (failure.Failed()) return failure;
    if (expected && !DigestMatches(*expected, digest)) return DigestDiffers(record);  // before the file is put in place
    return out->Commit();
}

Failure PackageWalk::CheckStaged(RecordStage& stage, Placement& placement) {
    Failure failure = NextRecord(placement.record, placement.folder);
    if (failure.Failed()) return failure;
    std::string digest;
    // A record the stage cannot find fails as a corrupt package, not as a digest mismatch.
    if (!stage.Find(placement.record, digest)) return Corrupt();
    const std::wstring* expected = ExpectedDigest(placement.folder, placement.record);
    if (expected && !DigestMatches(*expected, digest)) return DigestDiffers(placement.record);
    return Failure();
}

Failure PackageWalk::StoreManifests() {
    for (int index = 0; index < 2; ++index) {
        std::wstring tag;
        std::string container;
        if (!ReadManifestBlob(cursor, tag, container)) return Corrupt();
        // Index 0 is the main manifest and index 1 the special one, in their order in the package.
        Failure failure = sink_.OnManifest(index, tag, container);
        if (failure.Failed()) return failure;
    }
    return Failure();
}

Failure WalkPackage(ByteSource& source, PackageSink& sink, const std::wstring& packagePath) {
    return PackageWalk(source, sink, packagePath).Run();
}

Failure PlaceStagedRecords(ByteSource& source, PackageSink& sink, RecordStage& stage, const std::wstring& packagePath) {
    return PackageWalk(source, sink, packagePath).Run(&stage);
}

uint64_t InflatedSoFar(ByteSource& source, const RecordStage* staged) {
    PackageHeader header;
    if (!ReadPackageHeader(source, header)) return 0;
    PackageCursor cursor(source, kPackageRecordsOffset);
    uint64_t sum = 0;
    PackageRecord record;
    std::string digest;
    // For example, with records of 100, 200 and 300 inflated bytes, the second staged and the
    // third's header cut short, the sum is 100.
    for (int i = 0; i < header.recordCount && ReadRecordHeader(cursor, record); ++i) {
        if (!staged || !staged->Find(record, digest)) sum += record.inflatedLength;
        // A record whose data runs past the received bytes still counts, but no header after it is
        // read.
        if (!cursor.Skip(record.compressedLength)) break;
    }
    return sum;
}
