#include "update/core/package_walk.h"

#include <zlib.h>

#include <utility>

#include <optional>

#include "update/core/container.h"
#include "update/core/manifest_format.h"
#include "update/core/path_safety.h"
#include "update/core/sha256.h"

PackageWalk::PackageWalk(ByteSource& source, PackageSink& sink, std::wstring packagePath)
    : cursor(source, 0), source_(source), sink_(sink), packagePath_(std::move(packagePath)) {}

Failure PackageWalk::Corrupt() const { return FailWithCode(packagePath_, Z_DATA_ERROR, L"解压文件失败"); }

Failure PackageWalk::Run() {
    PackageHeader header;
    if (!ReadPackageHeader(source_, header)) return Corrupt();
    Failure failure = ReadDigests(header.recordCount);
    if (failure.Failed()) return failure;
    cursor.MoveTo(header.folderTableOffset);
    failure = ReadFolderTable();
    if (failure.Failed()) return failure;
    cursor.MoveTo(kPackageRecordsOffset);
    failure = ExtractFiles(header.recordCount);
    if (failure.Failed()) return failure;
    return StoreManifests();
}

Failure PackageWalk::ReadDigests(int recordCount) {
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
        if (InflateContainer(container, bytes) != Z_OK || !ParseManifestPayload(bytes, manifest, problem)) continue;
        for (const auto& [name, entry] : manifest.entries)
            if (IsContentDigest(entry.hash)) digests_[LandingKey(entry.relativePath)] = entry.hash;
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

Failure PackageWalk::ExtractFile() {
    PackageRecord record;
    if (!ReadRecordHeader(cursor, record)) return Corrupt();
    if (record.folderIndex < 0 || record.folderIndex >= static_cast<int>(folders_.size()))
        return FailWithCode(L"Package FolderIdx Out of Range ", record.folderIndex, L"Error");
    const std::wstring& folder = folders_[record.folderIndex];
    if (!cursor.Skip(record.compressedLength)) return Corrupt();
    if (!IsSafeRelativePath(folder + record.name)) return FailWithCode(record.name, Z_DATA_ERROR, L"解压文件失败");
    std::unique_ptr<FileOutput> out;
    Failure failure = sink_.OnFile(folder, record.name, out);
    if (failure.Failed()) return failure;
    // A record the manifests publish a digest for is hashed on its way to the file.
    const auto expected = digests_.find(LandingKey(folder + record.name));
    std::optional<DigestingOutput> digesting;
    if (expected != digests_.end()) digesting.emplace(*out);
    InflateOutput& into = digesting ? static_cast<InflateOutput&>(*digesting) : *out;
    const int error = InflateStream(source_, record.dataOffset, record.compressedLength, record.inflatedLength, into);
    if (error == Z_ERRNO) return out->WriteFailure();
    if (error != Z_OK) return FailWithCode(record.name, error, L"解压文件失败");
    if (digesting && !DigestMatches(expected->second, digesting->HexDigest()))
        return Fail(record.name + L",文件校验失败", L"解压文件失败");  // before the file is put in place
    return out->Commit();
}

Failure PackageWalk::StoreManifests() {
    for (int index = 0; index < 2; ++index) {
        std::wstring tag;
        std::string container;
        if (!ReadManifestBlob(cursor, tag, container)) return Corrupt();
        Failure failure = sink_.OnManifest(index, tag, container);
        if (failure.Failed()) return failure;
    }
    return Failure();
}

Failure WalkPackage(ByteSource& source, PackageSink& sink, const std::wstring& packagePath) {
    return PackageWalk(source, sink, packagePath).Run();
}

namespace {

// Adds up what the records inflate to, in order; true when every record lies whole inside `source`.
bool AddUpRecords(ByteSource& source, uint64_t& sum) {
    sum = 0;
    PackageHeader header;
    if (!ReadPackageHeader(source, header)) return false;
    PackageCursor cursor(source, kPackageRecordsOffset);
    for (int i = 0; i < header.recordCount; ++i) {
        PackageRecord record;
        if (!ReadRecordHeader(cursor, record)) return false;
        sum += record.inflatedLength;
        if (!cursor.Skip(record.compressedLength)) return false;
    }
    return true;
}

}  // namespace

bool InflatedTotal(ByteSource& source, uint64_t& total) {
    uint64_t sum = 0;
    if (!AddUpRecords(source, sum)) return false;
    total = sum;
    return true;
}

uint64_t InflatedSoFar(ByteSource& source) {
    uint64_t sum = 0;
    AddUpRecords(source, sum);
    return sum;
}
