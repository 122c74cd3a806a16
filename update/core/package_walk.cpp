#include "update/core/package_walk.h"

#include <zlib.h>

#include <utility>

#include "update/core/path_safety.h"

PackageWalk::PackageWalk(ByteSource& source, PackageSink& sink, std::wstring packagePath)
    : cursor(source, 0), source_(source), sink_(sink), packagePath_(std::move(packagePath)) {}

Failure PackageWalk::Corrupt() const { return FailWithCode(packagePath_, Z_DATA_ERROR, L"解压文件失败"); }

Failure PackageWalk::Run() {
    PackageHeader header;
    if (!ReadPackageHeader(source_, header)) return Corrupt();
    cursor.MoveTo(header.folderTableOffset);
    Failure failure = ReadFolderTable();
    if (failure.Failed()) return failure;
    cursor.MoveTo(kPackageRecordsOffset);
    failure = ExtractFiles(header.recordCount);
    if (failure.Failed()) return failure;
    return StoreManifests();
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
    const int error = InflateStream(source_, record.dataOffset, record.compressedLength, record.inflatedLength, *out);
    if (error == Z_ERRNO) return out->WriteFailure();
    if (error != Z_OK) return FailWithCode(record.name, error, L"解压文件失败");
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

bool InflatedTotal(ByteSource& source, uint64_t& total) {
    PackageHeader header;
    if (!ReadPackageHeader(source, header)) return false;
    PackageCursor cursor(source, kPackageRecordsOffset);
    uint64_t sum = 0;
    for (int i = 0; i < header.recordCount; ++i) {
        PackageRecord record;
        if (!ReadRecordHeader(cursor, record) || !cursor.Skip(record.compressedLength)) return false;
        sum += record.inflatedLength;
    }
    total = sum;
    return true;
}
