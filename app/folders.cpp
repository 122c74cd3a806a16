/*
 * Finds and creates the launcher's folders: the program's own folder, a per-user data folder under
 * the roaming application-data root with its upgrade subfolder, and the temp folder. It also has
 * helpers that create and delete whole trees. Tests can replace the roaming root and the module
 * folder. The user data folder is built once and cached in the same shared state, and the test
 * override clears that cache so the next call rebuilds it.
 */
#include "app/folders.h"

#include <shlobj.h>
#include <shlwapi.h>
#include <windows.h>

#include <cstdio>

#include "app/core/text.h"
#include "app/unique_handle.h"

namespace {

struct FolderState {
    std::wstring roamingOverride;
    std::wstring moduleOverride;
    // Result of GetUserDataDir; empty means it has not been built yet.
    std::wstring userDataCache;
};

FolderState& Folders() {
    static FolderState state;
    return state;
}

std::wstring RoamingRoot() {
    if (!Folders().roamingOverride.empty()) return Folders().roamingOverride;
    wchar_t path[MAX_PATH] = {};
    // If nothing is written, the zeroed buffer gives an empty root.
    SHGetSpecialFolderPathW(nullptr, path, CSIDL_APPDATA, FALSE);
    return path;
}

bool CreateIfMissing(const std::wstring& folder) {
    if (PathFileExistsW(folder.c_str())) return true;
    return CreateDirectoryW(folder.c_str(), nullptr) != FALSE;
}

}  // namespace

void OverrideFoldersForTesting(const std::wstring& roamingRoot, const std::wstring& moduleDir) {
    Folders().roamingOverride = roamingRoot;
    Folders().moduleOverride = moduleDir;
    Folders().userDataCache.clear();
}

std::wstring GetModuleDir() {
    if (!Folders().moduleOverride.empty()) return Folders().moduleOverride;
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir = path;
    ReplaceAll(dir, L"\\", L"/");
    // Keeps everything up to and including the last slash; with no slash, rfind gives npos, npos +
    // 1 wraps to 0, and the result is empty.
    return dir.substr(0, dir.rfind(L'/') + 1);
}

std::wstring GetUserDataDir() {
    std::wstring& cache = Folders().userDataCache;
    if (!cache.empty()) return cache;
    std::wstring dir = RoamingRoot();
    // Ensures a single backslash between root and subfolder; an empty root leaves the path
    // starting with a backslash.
    if (dir.empty() || dir.back() != L'\\') dir += L'\\';
    dir += L"Kivo游戏\\";
    dir += L"dusk";
    dir += L"\\";
    CreateDirectories(dir);
    cache = dir;
    return cache;
}

std::wstring GetUpgradeDir() {
    const std::wstring dir = GetUserDataDir() + L"\\Upgrade\\";
    CreateDirectories(dir);
    return dir;
}

std::wstring GetTempDir() {
    wchar_t path[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, path);
    // Zero means failure, and a length above MAX_PATH is the buffer size needed rather than a
    // path; both give an empty string.
    return length > 0 && length <= MAX_PATH ? std::wstring(path, length) : std::wstring();
}

std::wstring GetLastUpgradeIniPath() { return GetUpgradeDir() + L"LastUpgrade.ini"; }

std::wstring GetUpgraderPath() { return GetUpgradeDir() + L"KivoFerryUpgrade.exe"; }

bool CreateDirectories(const std::wstring& path) {
    // Creates each prefix ending at a backslash from left to right, so parents exist before
    // children; "C:\a\b\" tries "C:\", "C:\a\" and "C:\a\b\", then the whole path once more.
    for (size_t at = path.find(L'\\'); at != std::wstring::npos; at = path.find(L'\\', at + 1)) {
        if (!CreateIfMissing(path.substr(0, at + 1))) return false;
    }
    return CreateIfMissing(path);
}

unsigned long DeleteDirectoryTree(const std::wstring& path) {
    WIN32_FIND_DATAW entry;
    UniqueFindFile find(FindFirstFileW((path + L"/*").c_str(), &entry));
    if (find) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring child = path + L"/" + name;
            const DWORD attributes = entry.dwFileAttributes;
            // A directory reparse point is removed as an entry and not descended into, so the
            // files of its target stay untouched.
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                RemoveDirectoryW(child.c_str());
            } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
                DeleteDirectoryTree(child);
            } else {
                _wremove(child.c_str());
            }
        } while (FindNextFileW(find.get(), &entry));
    }
    // The search handle is closed first, so the folder is no longer held open when it is removed.
    find.reset();
    // Returns the Win32 error of removing the top folder, or 0; failures on entries inside the
    // tree are not reported.
    if (!RemoveDirectoryW(path.c_str())) return GetLastError();
    return 0;
}
