/*
 * Works out the launcher's folders (program, per-user data, upgrade, temporary) and offers folder
 * creation, listing and tree removal. Shared state lives in one function-local FolderState: test
 * overrides for the roaming root and the program folder, and the cached data-folder path. The data
 * folder comes from the roaming root (test override, else the shell, its older call, then
 * APPDATA), is created on first use and cached even when empty; the upgrade folder and its files
 * derive from it, so each is empty when it is. OverrideFoldersForTesting drops the cache so the
 * next lookup starts over.
 */
#include "base/folders.h"

#include <shlobj.h>
#include <shlwapi.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/core/text.h"
#include "base/unique_handle.h"

namespace {

// The longest path the system names (with the "\\?\" form).
constexpr DWORD kLongestPath = 32768;

struct FolderState {
    std::wstring roamingOverride;
    std::wstring moduleOverride;
    std::wstring userDataCache;
    // Set once userDataCache holds an answer, which may be empty: an empty cache alone cannot tell
    // a missing folder from one not yet looked up.
    bool userDataKnown = false;
};

FolderState& Folders() {
    static FolderState state;
    return state;
}

std::wstring EnvironmentValue(const wchar_t* name) {
    std::vector<wchar_t> value(MAX_PATH);
    DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    // A buffer too small makes the call return the size it needs; one retry follows with that
    // size, up to the longest path.
    if (length >= value.size() && length <= kLongestPath) {
        value.resize(length);
        length = GetEnvironmentVariableW(name, value.data(), length);
    }
    // On success the length excludes the terminator and is less than the buffer; a missing
    // variable (0) or a value that grew between the calls gives empty.
    return length > 0 && length < value.size() ? std::wstring(value.data(), length) : std::wstring();
}

// The shell's answer, then its older interface, then the environment: the first full path wins.
std::wstring SystemRoamingFolder() {
    wchar_t path[MAX_PATH] = {};
    if (SHGetSpecialFolderPathW(nullptr, path, CSIDL_APPDATA, FALSE) && IsFullPath(path)) return path;
    path[0] = L'\0';
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path)) && IsFullPath(path))
        return path;
    const std::wstring environment = EnvironmentValue(L"APPDATA");
    return IsFullPath(environment) ? environment : std::wstring();
}

// Empty when no full path is known: the data folder then lies nowhere rather than at some drive's root.
std::wstring RoamingRoot() {
    const std::wstring& forTests = Folders().roamingOverride;
    const std::wstring root = forTests.empty() ? SystemRoamingFolder() : forTests;
    return IsFullPath(root) ? root : std::wstring();
}

std::wstring InUpgradeDir(const wchar_t* name) {
    const std::wstring dir = GetUpgradeDir();
    // An empty folder stays empty instead of turning into a bare file name, which would be
    // relative to the current folder.
    return dir.empty() ? dir : dir + name;
}

bool CreateIfMissing(const std::wstring& folder) {
    // Any existing entry of that name counts as present.
    if (PathFileExistsW(folder.c_str())) return true;
    return CreateDirectoryW(folder.c_str(), nullptr) != FALSE;
}

}  // namespace

void OverrideFoldersForTesting(const std::wstring& roamingRoot, const std::wstring& moduleDir) {
    Folders().roamingOverride = roamingRoot;
    Folders().moduleOverride = moduleDir;
    // Dropping the cache makes the next GetUserDataDir look the folder up again under the new
    // root.
    Folders().userDataCache.clear();
    Folders().userDataKnown = false;
}

std::wstring GetModulePath(unsigned long firstSize) {
    // At least one character, so a firstSize of 0 still asks the system.
    std::vector<wchar_t> buffer(std::max<DWORD>(firstSize, 1));
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
        if (length == 0) return std::wstring();
        // A result as long as the buffer means it was cut short: a 300-character path in 260
        // characters comes back as 260, then fits in 520.
        if (length < size) return std::wstring(buffer.data(), length);
        // Cut short (the systems after XP also say ERROR_INSUFFICIENT_BUFFER): ask again with more room.
        if (size >= kLongestPath) return std::wstring();
        buffer.resize(std::min(size * 2, kLongestPath));
    }
}

std::wstring GetModuleDir() {
    if (!Folders().moduleOverride.empty()) return Folders().moduleOverride;
    std::wstring dir = GetModulePath();
    ReplaceAll(dir, L"\\", L"/");
    // Without any "/", rfind gives npos and npos + 1 wraps to 0, so an empty module path gives an
    // empty folder; "C:\Games\Ferry.exe" gives "C:/Games/".
    return dir.substr(0, dir.rfind(L'/') + 1);
}

std::wstring GetUserDataDir() {
    FolderState& folders = Folders();
    if (folders.userDataKnown) return folders.userDataCache;
    std::wstring dir = RoamingRoot();
    if (!dir.empty()) {
        if (dir.back() != L'\\') dir += L'\\';
        dir += L"Kivo游戏\\dusk\\";
        // Its result is not checked: the path is returned even when the folders could not be made.
        CreateDirectories(dir);
    }
    // An empty answer is cached too, so a missing roaming folder is not looked up again until the
    // test override resets it.
    folders.userDataCache = dir;
    folders.userDataKnown = true;
    return dir;
}

std::wstring GetUpgradeDir() {
    const std::wstring data = GetUserDataDir();
    if (data.empty()) return std::wstring();
    const std::wstring dir = data + L"\\Upgrade\\";
    CreateDirectories(dir);
    return dir;
}

std::wstring GetTempDir() {
    wchar_t path[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, path);
    // The call returns the length when the path fits and the needed size otherwise; only a length
    // up to MAX_PATH is a complete path.
    return length > 0 && length <= MAX_PATH ? std::wstring(path, length) : std::wstring();
}

std::wstring GetLastUpgradeIniPath() { return InUpgradeDir(L"LastUpgrade.ini"); }

std::wstring GetUpgraderPath() { return InUpgradeDir(L"KivoFerryUpgrade.exe"); }

bool CreateDirectories(const std::wstring& path) {
    for (size_t at = path.find_first_of(L"\\/"); at != std::wstring::npos; at = path.find_first_of(L"\\/", at + 1)) {
        // Each prefix ends at a separator and keeps it: "C:\A\B" makes "C:\" and "C:\A\", then the
        // whole path.
        if (!CreateIfMissing(path.substr(0, at + 1))) return false;
    }
    return CreateIfMissing(path);
}

void ForEachEntry(const std::wstring& folder,
                  const std::function<bool(const std::wstring& name, unsigned long attributes)>& visit) {
    const bool separated = !folder.empty() && (folder.back() == L'/' || folder.back() == L'\\');
    WIN32_FIND_DATAW entry;
    // A folder already ending in a separator gets only "*".
    UniqueFindFile find(FindFirstFileW((folder + (separated ? L"*" : L"/*")).c_str(), &entry));
    if (!find) return;
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L".." && !visit(name, entry.dwFileAttributes)) return;
    } while (FindNextFileW(find.get(), &entry));
}

unsigned long DeleteDirectoryTree(const std::wstring& path) {
    // The search handle is closed before the folder itself goes.
    ForEachEntry(path + L"/", [&](const std::wstring& name, unsigned long attributes) {
        const std::wstring child = path + L"/" + name;
        // A linked folder is removed as a link, so the walk never enters the folder it points to.
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            RemoveDirectoryW(child.c_str());
        } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            DeleteDirectoryTree(child);
        } else {
            _wremove(child.c_str());
        }
        return true;
    });
    // Failures of children are not reported; a child left behind makes this removal fail, and that
    // error is what the caller gets.
    if (!RemoveDirectoryW(path.c_str())) return GetLastError();
    return 0;
}
