// The launcher's folders and the folder operations every subsystem uses.
#pragma once

#include <functional>
#include <string>

// The program's full path, however long; empty when the system cannot say. The buffer starts at
// `firstSize` characters and grows while the answer is cut short.
std::wstring GetModulePath(unsigned long firstSize = 260);

// The program's folder with "/" separators and a trailing "/".
std::wstring GetModuleDir();

// Roaming application data + "Kivo游戏\dusk\", created on first use and cached; ends with "\". Empty
// when the system names no roaming folder by a full path: nothing of the user's is then kept anywhere.
std::wstring GetUserDataDir();

// GetUserDataDir() + "\Upgrade\" (the doubled separator is harmless), created; the paths below it.
// Empty, as the paths are, when there is no data folder.
std::wstring GetUpgradeDir();
std::wstring GetLastUpgradeIniPath();
std::wstring GetUpgraderPath();

// The user's temporary folder, with a trailing "\".
std::wstring GetTempDir();

// Creates every missing folder along a path ("\" or "/" separated); false at the first one that cannot be
// made.
bool CreateDirectories(const std::wstring& path);

// Calls `visit` with the name and attributes of each entry of `folder` but "." and "..", in the system's
// order, until it returns false.
void ForEachEntry(const std::wstring& folder,
                  const std::function<bool(const std::wstring& name, unsigned long attributes)>& visit);

// Removes a "/"-separated folder and everything below it; 0 or the system error code of the final
// folder removal. Links to other folders are removed, never followed.
unsigned long DeleteDirectoryTree(const std::wstring& path);

// Tests point the folders at a place of their own: the roaming root stands in for the system's
// application-data folder (one that is not a full path for a system that names none) and `moduleDir`
// for the program's folder. Empty texts restore the system's.
void OverrideFoldersForTesting(const std::wstring& roamingRoot, const std::wstring& moduleDir);
