#include "update/package_file.h"

#include <windows.h>
#include <zlib.h>

#include "base/core/text.h"
#include "base/folders.h"
#include "update/update_requests.h"
#include "update/update_session.h"
#include "update/core/container.h"
#include "update/core/manifest_format.h"
#include "update/core/package_walk.h"
#include "update/core/path_safety.h"
#include "net/download_tags.h"
#include "update/file_io.h"
#include "update/manifest_file.h"
#include "update/update_ui.h"

namespace {

void ShowFailure(const std::wstring& text, int code, const wchar_t* caption) {
    ReportMessage(FormatText(L"%ls,%d", text.c_str(), code), caption);
}

// Creates what the walk finds in the game folder, as the launcher reports it.
class InstallSink : public PackageSink {
public:
    bool OnFolders(const std::vector<std::wstring>& folders) override {
        Session().packageFolders = folders;
        CreateDirectories(Session().gameDir);
        for (const auto& folder : folders) CreateDirectories(Session().gameDir + folder);
        return true;
    }

    bool OnFile(const std::wstring& folder, const std::wstring& name, const std::string& content) override {
        // Leaving the launcher ends the unpacking between two files; the next start installs the package
        // again, since its manifests come last.
        if (Session().host.ShuttingDown()) return false;
        const std::wstring directory = Session().gameDir + folder;
        CreateDirectories(directory);
        const std::wstring path = directory + name;
        if (WriteFileAtomically(path, content.data(), content.size())) return true;
        ShowFailure(path, 0, L"创建文件失败,检查是否游戏运行中");
        return false;
    }

    bool OnManifest(int index, const std::wstring& tag, const std::string& container) override {
        if (index == 0) {
            DeleteManifestFiles(ManifestPrefix(0));
            DeleteManifestFiles(ManifestPrefix(1));
            CreateDirectories(Session().clientDir);
        }
        const std::wstring name = ManifestPrefix(index) + tag;
        if (IsSafeRelativePath(name) && WriteFileAtomically(Session().clientDir + name, container.data(), container.size()))
            return true;
        ReportMessage(L"创建manifest文件失败", L"Error");
        return false;
    }
};

void Report(const PackageProblem& problem, const std::wstring& packagePath) {
    switch (problem.kind) {
    case PackageProblem::FolderOutOfRange:
        ShowFailure(L"Package FolderIdx Out of Range ", problem.value, L"Error");
        break;
    case PackageProblem::UnsafeName:
        ShowFailure(problem.name, Z_DATA_ERROR, L"解压文件失败");
        break;
    case PackageProblem::InflateFailed:
        ShowFailure(problem.name, problem.value, L"解压文件失败");
        break;
    case PackageProblem::Corrupt:
        ShowFailure(packagePath, Z_DATA_ERROR, L"解压文件失败");
        break;
    case PackageProblem::SinkRefused:  // the sink has shown its message
    case PackageProblem::None:
        break;
    }
}

}  // namespace

std::wstring PackageName(const std::wstring& version) { return L"zu.zip" + TagOf(version); }

std::wstring PackFolder() { return Session().debugClient ? L"zuDebugPack/" : L"zuReleasePack/"; }

void RequestPackage(const std::wstring& version) {
    const std::wstring name = PackageName(version);
    const std::wstring folder = Session().gameDir + PackFolder();
    CreateDirectories(folder);
    DownloadToFile(DT_PACKAGE, folder + name, PackFolder() + name);
}

bool InstallPackage(const std::wstring& packagePath) {
    PackageProblem problem;
    {
        FileSource source(packagePath);
        InstallSink sink;
        problem = WalkPackage(source, sink);
    }
    Report(problem, packagePath);
    if (problem.kind != PackageProblem::None) return false;
    DeleteFileW(packagePath.c_str());
    return true;
}
