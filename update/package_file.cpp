#include "update/package_file.h"

#include <windows.h>

#include <memory>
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
#include "net/download_task.h"
#include "update/disk_space.h"
#include "update/file_io.h"
#include "update/manifest_file.h"
#include "update/update_ui.h"

namespace {

const wchar_t kNotCreated[] = L"创建文件失败,检查是否游戏运行中";
const wchar_t kManifestNotCreated[] = L"创建manifest文件失败";

// Creates what the walk finds in the game folder.
class InstallSink : public PackageSink {
public:
    Failure OnFolders(const std::vector<std::wstring>& folders) override {
        Session().packageFolders = folders;
        CreateDirectories(Session().gameDir);
        for (const auto& folder : folders) CreateDirectories(Session().gameDir + folder);
        return Failure();
    }

    Failure OnFile(const std::wstring& folder, const std::wstring& name, std::unique_ptr<FileOutput>& out) override {
        // Leaving the launcher ends the unpacking between two files; the next start installs the package
        // again, since its manifests come last.
        if (Session().host.ShuttingDown()) return Fail(L"unpacking stopped: the launcher is leaving", L"");
        const std::wstring directory = Session().gameDir + folder;
        CreateDirectories(directory);
        auto file = std::make_unique<GameFileOutput>(directory + name, kNotCreated);
        const Failure failure = file->Open();
        if (failure.Failed()) return failure;
        out = std::move(file);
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
// volume the new one needs; only files named like a package are touched.
void RemoveOtherPackages(const std::wstring& folder, const std::wstring& keep) {
    std::vector<std::wstring> others;
    ForEachEntry(folder, [&](const std::wstring& entry, unsigned long attributes) {
        // The package to fetch keeps its part and the record of it ("<name>.kfresume").
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) && entry.rfind(keep, 0) != 0 && entry.rfind(L"zu.zip", 0) == 0)
            others.push_back(entry);
        return true;
    });
    for (const auto& other : others) {
        if (DeleteFileW((folder + other).c_str())) Log(L"update: removed the package of another version, " + other);
        else LogFailure(Fail(L"update: a package of another version stays, " + other, L"", GetLastError()));
    }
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

bool RoomForPackageBody(const DownloadTask& task) {
    uint64_t known = 0;
    if (task.bodyBytes != 0) {
        FileSource kept(task.savePath);
        known = InflatedSoFar(kept);
    }
    return RoomForUpdate(static_cast<uint64_t>(task.contentLength) + known);
}

bool InstallPackage(const std::wstring& packagePath) {
    Failure failure;
    {
        FileSource source(packagePath);
        // The unpacked files against the volume's free space, before the first is written; a package
        // whose records do not add up is left to the walk, which reports it.
        uint64_t need = 0;
        if (InflatedTotal(source, need) && !RoomForUpdate(need)) return false;
        InstallSink sink;
        failure = WalkPackage(source, sink, packagePath);
    }
    if (failure.Failed()) {
        ReportFailure(failure);
        return false;
    }
    DeleteFileW(packagePath.c_str());
    return true;
}
