#include "update/core/package_walk.h"

#include <zlib.h>

#include "update/core/container.h"
#include "update/core/path_safety.h"

namespace {

PackageProblem Problem(PackageProblem::Kind kind, int value = 0, const std::wstring& name = std::wstring()) {
    PackageProblem problem;
    problem.kind = kind;
    problem.value = value;
    problem.name = name;
    return problem;
}

PackageProblem WalkRecord(PackageCursor& cursor, const std::vector<std::wstring>& folders, PackageSink& sink) {
    PackageRecord record;
    if (!ReadRecordHeader(cursor, record)) return Problem(PackageProblem::Corrupt);
    if (record.folderIndex < 0 || record.folderIndex >= static_cast<int>(folders.size()))
        return Problem(PackageProblem::FolderOutOfRange, record.folderIndex);
    const std::wstring& folder = folders[record.folderIndex];
    std::string compressed, content;
    if (!cursor.ReadBytes(record.compressedLength, compressed)) return Problem(PackageProblem::Corrupt);
    if (!IsSafeRelativePath(folder + record.name)) return Problem(PackageProblem::UnsafeName, 0, record.name);
    const int error = InflateExact(reinterpret_cast<const uint8_t*>(compressed.data()), compressed.size(),
                                   record.inflatedLength, content);
    if (error != Z_OK) return Problem(PackageProblem::InflateFailed, error, record.name);
    if (!sink.OnFile(folder, record.name, content)) return Problem(PackageProblem::SinkRefused);
    return PackageProblem();
}

}  // namespace

PackageProblem WalkPackage(ByteSource& source, PackageSink& sink) {
    PackageHeader header;
    if (!ReadPackageHeader(source, header)) return Problem(PackageProblem::Corrupt);
    PackageCursor cursor(source, header.folderTableOffset);
    std::vector<std::wstring> folders;
    if (!ReadPackageFolders(cursor, folders)) return Problem(PackageProblem::Corrupt);
    if (!sink.OnFolders(folders)) return Problem(PackageProblem::SinkRefused);
    cursor.MoveTo(kPackageRecordsOffset);
    for (int i = 0; i < header.recordCount; ++i) {
        PackageProblem problem = WalkRecord(cursor, folders, sink);
        if (problem.kind != PackageProblem::None) return problem;
    }
    for (int index = 0; index < 2; ++index) {
        std::wstring tag;
        std::string container;
        if (!ReadManifestBlob(cursor, tag, container)) return Problem(PackageProblem::Corrupt);
        if (!sink.OnManifest(index, tag, container)) return Problem(PackageProblem::SinkRefused);
    }
    return PackageProblem();
}
