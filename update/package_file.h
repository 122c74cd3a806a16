// The full package: fetched into the pack folder while its records are staged as they arrive, then
// moved record by record into the game folder together with its two manifests.
#pragma once

#include <string>

#include "base/core/failure.h"
#include "update/core/package_format.h"
#include "update/core/record_stage.h"

// "zu.zip" + the first 4 and last 4 characters of the version text (at least 4 characters).
std::wstring PackageName(const std::wstring& version);

// "zuReleasePack/" or "zuDebugPack/", as the update is a release or a debug one.
std::wstring PackFolder();

// Queues the package download (tag DT_PACKAGE) into the pack folder of the game folder.
void RequestPackage(const std::wstring& version);

struct DownloadTask;

// The package's download as the records follow it: an attempt about to write the body (false, with the
// update stopped and its message shown, when the body and what the records received so far inflate to
// do not fit on the game folder's volume), the bytes that arrived, and its end, whole or not.
bool StartPackageBody(const DownloadTask& task);
void PackageBodyArrived(const DownloadTask& task);
void EndPackageDownload(bool whole);

// Moves every record staged for the package in `source` to its place, once checked against the digests
// of the package's own manifests, then stores the manifests. Nothing of the package is in place before.
Failure PlaceStagedPackage(ByteSource& source, RecordStage& staged, const std::wstring& packagePath);

// Installs the downloaded package: stages the records the download has not, places them all, and removes
// the package and its staging folder. False (after its message) when anything is wrong.
bool InstallStagedPackage(const std::wstring& packagePath);

// Installs a stored package from scratch, as InstallStagedPackage.
bool InstallPackage(const std::wstring& packagePath);
