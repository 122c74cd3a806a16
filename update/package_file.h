// The full package: fetched into the pack folder, then unpacked record by record into the game folder
// together with its two manifests.
#pragma once

#include <string>

// "zu.zip" + the first 4 and last 4 characters of the version text (at least 4 characters).
std::wstring PackageName(const std::wstring& version);

// "zuReleasePack/" or "zuDebugPack/", as the update is a release or a debug one.
std::wstring PackFolder();

// Queues the package download (tag DT_PACKAGE) into the pack folder of the game folder.
void RequestPackage(const std::wstring& version);

struct DownloadTask;

// Whether the package body an attempt is about to write fits on the game folder's volume, with what the
// records already received inflate to; false (the update stopped with the message) when it does not.
bool RoomForPackageBody(const DownloadTask& task);

// Unpacks the stored package: folders, files, then the two manifests. False (after its message)
// when anything is wrong; the package file is removed after a complete install.
bool InstallPackage(const std::wstring& packagePath);
