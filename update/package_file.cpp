#include "update/package_file.h"

#include <windows.h>
#include <shlwapi.h>
#include <zlib.h>

#include "app/core/text.h"
#include "app/folders.h"
#include "app/global_module.h"
#include "app/message_box.h"
#include "update/core/container.h"
#include "update/core/manifest_format.h"
#include "update/core/path_safety.h"
#include "update/download_tags.h"
#include "update/file_io.h"
#include "update/manifest_file.h"

namespace {

std::wstring Backslashes(std::wstring path) { return ReplaceAll(path, L"/", L"\\"); }

void EnsureFolder(const std::wstring& path) {
    const std::wstring folder = Backslashes(path);
    if (!PathFileExistsW(folder.c_str())) CreateDirectories(folder);
}

void ShowFailure(const std::wstring& text, int code, const wchar_t* caption) {
    ShowMessageBox(nullptr, FormatText(L"%ls,%d", text.c_str(), code), caption, MB_OK);
}

bool ReadFolderTable(PackageCursor& cursor) {
    std::vector<std::wstring>& folders = App().packageFolders;
    folders.clear();
    if (!ReadPackageFolders(cursor, folders)) return false;
    for (const auto& folder : folders) EnsureFolder(App().gameDir + folder);
    return true;
}

bool ExtractOne(PackageCursor& cursor, const std::wstring& packagePath) {
    const std::vector<std::wstring>& folders = App().packageFolders;
    PackageRecord record;
    if (!ReadRecordHeader(cursor, record)) {
        ShowFailure(packagePath, Z_DATA_ERROR, L"解压文件失败");
        return false;
    }
    if (record.folderIndex < 0 || record.folderIndex >= static_cast<int>(folders.size())) {
        ShowFailure(L"Package FolderIdx Out of Range ", record.folderIndex, L"Error");
        return false;
    }
    std::string compressed, content;
    const std::wstring& folder = folders[record.folderIndex];
    int error = cursor.ReadBytes(record.compressedLength, compressed) ? Z_OK : Z_DATA_ERROR;
    if (error == Z_OK && !IsSafeRelativePath(folder + record.name)) error = Z_DATA_ERROR;
    if (error == Z_OK)
        error = InflateExact(reinterpret_cast<const uint8_t*>(compressed.data()), compressed.size(),
                             record.inflatedLength, content);
    if (error != Z_OK) {
        ShowFailure(record.name, error, L"解压文件失败");
        return false;
    }
    const std::wstring directory = App().gameDir + folder;
    EnsureFolder(directory);
    const std::wstring path = directory + record.name;
    if (!WriteFileAtomically(path, content.data(), content.size())) {
        ShowFailure(path, 0, L"创建文件失败,检查是否游戏运行中");
        return false;
    }
    return true;
}

bool ExtractFiles(PackageCursor& cursor, int recordCount, const std::wstring& packagePath) {
    EnsureFolder(App().gameDir);
    for (int i = 0; i < recordCount; ++i)
        if (!ExtractOne(cursor, packagePath)) return false;
    return true;
}

bool StoreManifests(PackageCursor& cursor, const std::wstring& packagePath) {
    DeleteManifestFiles(ManifestPrefix(0));
    DeleteManifestFiles(ManifestPrefix(1));
    EnsureFolder(App().gameDir);
    EnsureFolder(App().clientDir);
    for (int index = 0; index < 2; ++index) {
        std::wstring tag;
        std::string container;
        if (!ReadManifestBlob(cursor, tag, container)) {
            ShowFailure(packagePath, Z_DATA_ERROR, L"解压文件失败");
            return false;
        }
        const std::wstring path = App().clientDir + ManifestPrefix(index) + tag;
        if (!IsSafeRelativePath(ManifestPrefix(index) + tag) ||
            !WriteFileAtomically(path, container.data(), container.size())) {
            ShowMessageBox(nullptr, L"创建manifest文件失败", L"Error", MB_OK);
            return false;
        }
    }
    return true;
}

}  // namespace

std::wstring PackageName(const std::wstring& version) { return L"zu.zip" + TagOf(version); }

std::wstring PackFolder() { return App().debugClient ? L"zuDebugPack/" : L"zuReleasePack/"; }

void RequestPackage(const std::wstring& version) {
    const std::wstring name = PackageName(version);
    const std::wstring folder = App().gameDir + PackFolder();
    EnsureFolder(folder);
    App().DownloadToFile(DT_PACKAGE, folder + name, PackFolder() + name);
}

bool InstallPackage(const std::wstring& packagePath) {
    bool installed = false;
    {
        FileSource source(packagePath);
        PackageHeader header;
        if (!source.IsOpen() || !ReadPackageHeader(source, header)) {
            ShowFailure(packagePath, Z_DATA_ERROR, L"解压文件失败");
            return false;
        }
        PackageCursor cursor(source, header.folderTableOffset);
        if (!ReadFolderTable(cursor)) {
            ShowFailure(packagePath, Z_DATA_ERROR, L"解压文件失败");
            return false;
        }
        cursor.MoveTo(kPackageRecordsOffset);
        installed = ExtractFiles(cursor, header.recordCount, packagePath) && StoreManifests(cursor, packagePath);
    }
    if (installed) DeleteFileW(packagePath.c_str());
    return installed;
}
