#include "update/package_file.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <utility>

#include "base/core/text.h"
#include "base/folders.h"
#include "base/log.h"
#include "update/update_requests.h"
#include "update/update_session.h"
#include "update/core/container.h"
#include "update/core/manifest_format.h"
#include "update/core/package_walk.h"
#include "update/core/path_safety.h"
#include "net/download_tags.h"
#include "net/download_resume.h"
#include "net/download_task.h"
#include "update/package_stream.h"
#include "update/disk_space.h"
#include "update/file_io.h"
#include "update/manifest_file.h"
#include "update/update_ui.h"

namespace {

const wchar_t kManifestNotCreated[] = L"创建manifest文件失败";

// Stores the package's manifests; its records and folders are moved and made by the stage.
class InstallSink : public PackageSink {
public:
    Failure OnFolders(const std::vector<std::wstring>& folders) override {
        Session().packageFolders = folders;
        CreateDirectories(Session().gameDir);
        return Failure();
    }

    Failure OnManifest(int index, const std::wstring& tag, const std::string& container) override {
        if (index == 0) {
            DeleteManifestFiles(ManifestPrefix(0));
            DeleteManifestFiles(ManifestPrefix(1));
            CreateDirectories(Session().clientDir);
        }
        const std::wstring name = ManifestPrefix(index) + tag;
        if (!IsSafeRelativePath(name)) return Fail(kManifestNotCreated, L"Error", ERROR_INVALID_NAME);
        const unsigned long error = WriteFileAtomically(Session().clientDir + name, container.data(), container.size());
        return error == 0 ? Failure() : Fail(kManifestNotCreated, L"Error", error);
    }
};

// A package of another version (a failed install's, or one a crash left behind) only takes room on the
// volume the new one needs; only entries named like a package are touched.
void RemoveOtherPackages(const std::wstring& folder, const std::wstring& keep) {
    std::vector<std::wstring> others, stagedOthers;
    ForEachEntry(folder, [&](const std::wstring& entry, unsigned long attributes) {
        // The package to fetch keeps its part, the record of it ("<name>.kfresume") and its staged records.
        if (entry.rfind(keep, 0) == 0 || entry.rfind(L"zu.zip", 0) != 0) return true;
        (attributes & FILE_ATTRIBUTE_DIRECTORY ? stagedOthers : others).push_back(entry);
        return true;
    });
    for (const auto& other : others) {
        if (DeleteFileW((folder + other).c_str())) Log(L"update: removed the package of another version, " + other);
        else LogFailure(Fail(L"update: a package of another version stays, " + other, L"", GetLastError()));
    }
    for (const auto& staged : stagedOthers) DeleteDirectoryTree(folder + staged);
}

void DeleteStagingFolder(const std::wstring& packagePath) {
    const std::wstring folder = StagingFolderOf(packagePath);
    DeleteDirectoryTree(folder.substr(0, folder.size() - 1));
}

}  // namespace

std::wstring PackageName(const std::wstring& version) { return L"zu.zip" + TagOf(version); }

std::wstring PackFolder() { return Session().debugClient ? L"zuDebugPack/" : L"zuReleasePack/"; }

void RequestPackage(const std::wstring& version) {
    const std::wstring name = PackageName(version);
    const std::wstring folder = Session().gameDir + PackFolder();
    CreateDirectories(folder);
    RemoveOtherPackages(folder, name);
    Session().steps.Begin(UpdateStep::PackageDownload);
    DownloadToFile(DT_PACKAGE, folder + name, PackFolder() + name, true);
}

bool StartPackageBody(const DownloadTask& task) {
    std::unique_ptr<PackageStream>& stream = Session().packageStream;
    if (!stream || stream->PackagePath() != task.savePath) stream = std::make_unique<PackageStream>(task.savePath);
    stream->End(false);
    const std::string identity = KeptBodyIdentity(task);
    const bool keeps = stream->Holds(identity);
    // The body still to come, and what the records already in but not yet staged inflate to; the other
    // records' sizes are known only as they arrive.
    uint64_t known = 0;
    if (task.bodyBytes != 0) {
        FileSource kept(task.savePath);
        std::optional<StagedRecords> staged;
        if (keeps) staged.emplace(stream->StagingFolder());
        known = InflatedSoFar(kept, staged ? &*staged : nullptr);
    }
    if (!RoomForUpdate(static_cast<uint64_t>(task.contentLength) + known)) return false;
    if (!keeps) stream->Restage(identity);
    stream->Start(task.bodyBytes, task.bodyBytes + task.contentLength);
    return true;
}

void PackageBodyArrived(const DownloadTask& task) {
    if (Session().packageStream) Session().packageStream->Arrived(task.bodyBytes);
}

void EndPackageDownload(bool whole) {
    if (Session().packageStream) Session().packageStream->End(whole);
}

Failure PlaceStagedPackage(ByteSource& source, RecordStage& staged, const std::wstring& packagePath) {
    InstallSink sink;
    return PlaceStagedRecords(source, sink, staged, packagePath);
}

bool InstallStagedPackage(const std::wstring& packagePath) {
    Failure failure;
    CreateDirectories(StagingFolderOf(packagePath));
    {
        FileSource source(packagePath);
        StagedRecords staged(StagingFolderOf(packagePath));
        // What is left to inflate against the volume's free space, before it is written.
        if (!RoomForUpdate(InflatedSoFar(source, &staged))) return false;
        failure = StageRecords(source, staged, packagePath);
        if (!failure.Failed()) failure = PlaceStagedPackage(source, staged, packagePath);
    }
    // A staged record that failed its check may be one a damaged transfer left: none is used again. Only
    // a launcher that is leaving keeps them for its next start.
    if (!failure.Failed() || !Session().host.ShuttingDown()) DeleteStagingFolder(packagePath);
    if (failure.Failed()) {
        ReportFailure(failure);
        return false;
    }
    DeleteFileW(packagePath.c_str());
    return true;
}

bool InstallPackage(const std::wstring& packagePath) {
    DeleteStagingFolder(packagePath);
    return InstallStagedPackage(packagePath);
}
