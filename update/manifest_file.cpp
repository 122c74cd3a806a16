#include "update/manifest_file.h"

#include <windows.h>
#include <zlib.h>

#include "base/core/text.h"
#include "base/folders.h"
#include "base/log.h"
#include "base/unique_handle.h"
#include "update/core/container.h"
#include "net/download_tags.h"
#include "update/file_io.h"
#include "update/update_requests.h"
#include "update/update_session.h"
#include "update/update_ui.h"

const wchar_t* ManifestPrefix(int index) { return index == 0 ? L"zu.manifest" : L"zus.manifest"; }

namespace {

Failure InflateFailure(const std::wstring& path, int error) { return FailWithCode(path, error, L"解压文件失败"); }

// Inflates and parses a whole container.
Failure ParseContainer(const std::string& container, const std::wstring& path, ManifestPayload& payload) {
    std::string bytes;
    const int error = InflateContainer(container, bytes);
    if (error != Z_OK) return InflateFailure(path, error);
    std::wstring problem;
    if (!ParseManifestPayload(bytes, payload, problem)) return Fail(problem, L"Error");
    return Failure();
}

// Shows the failure when there is one; whether there was none.
bool Reported(const Failure& failure) {
    if (failure.Failed()) ReportFailure(failure);
    return !failure.Failed();
}

bool ReadWholeFile(const std::wstring& path, std::string& bytes) {
    FileSource source(path);
    if (!source.IsOpen()) return false;
    PackageCursor cursor(source, 0);  // bounded, and a failed allocation is a failed read
    return source.Size() <= kMaxInflatedBytes && cursor.ReadBytes(static_cast<uint32_t>(source.Size()), bytes);
}

// Visits the files of the client folder whose names contain `prefix`; temporary files (left by a
// crash in the middle of a write) only when `withTemporary`.
template <typename Visit>
void ForEachClientFile(const std::wstring& prefix, bool withTemporary, Visit visit) {
    const std::wstring folder = Session().clientDir;
    ForEachEntry(folder, [&](const std::wstring& name, unsigned long) {
        if (name.find(prefix) == std::wstring::npos || (!withTemporary && IsTemporaryName(name))) return true;
        return visit(folder + name);
    });
}

// The manifest's comparison in the log; the manifests step ends with the last one the update asked for.
void LogCompared(const ManifestFile& manifest, int64_t bytes) {
    Log(FormatText(L"manifest %ls: %d of %d files to fetch, ", manifest.path.c_str(), manifest.toFetch,
                   static_cast<int>(manifest.payload.entries.size())) +
        std::to_wstring(bytes) + L" bytes");
    if (--Session().state.manifestsToCompare == 0) Session().steps.End(UpdateStep::Manifests);
}

}  // namespace

bool ManifestFile::LoadFromFile(const std::wstring& filePath) {
    path = filePath;
    std::string bytes;
    if (!ReadWholeFile(filePath, bytes)) return false;
    return Reported(ParseContainer(bytes, filePath, payload));
}

void ManifestFile::Queue(const ManifestEntry& entry) const {
    DownloadToMemory(index == 0 ? DT_FILE : DT_FILE_SPECIAL, Session().gameDir + entry.relativePath,
                     entry.DisplayText(), entry.ServerPath(), !digests.empty());
}

void ManifestFile::IndexDigests() {
    for (const auto& [name, entry] : payload.entries)
        if (IsContentDigest(entry.hash)) digests[LandingKey(entry.relativePath)] = entry.hash;
}

bool ManifestFile::Accepts(const std::string& body, const std::wstring& targetPath) const {
    const std::wstring& gameDir = Session().gameDir;
    if (targetPath.compare(0, gameDir.size(), gameDir) != 0) return true;
    const auto found = digests.find(LandingKey(targetPath.substr(gameDir.size())));
    if (found == digests.end()) return true;
    std::string content;
    if (InflateContainer(body, content) == Z_OK && ContentMatches(found->second, content)) return true;
    Log(L"refused: " + targetPath + L" is not what its manifest publishes");
    return false;
}

int64_t ManifestFile::CompareWith(const ManifestFile& local) {
    toFetch = 0;
    fetched = 0;
    std::vector<const ManifestEntry*> changed;
    for (const auto& [name, entry] : payload.entries) {
        const auto found = local.payload.entries.find(name);
        if (found != local.payload.entries.end() && found->second.hash == entry.hash) continue;
        changed.push_back(&entry);
    }
    toFetch = static_cast<int>(changed.size());
    int64_t bytes = 0;
    for (const ManifestEntry* entry : changed) {
        Queue(*entry);
        bytes += entry->size;
    }
    return bytes;
}

void ManifestFile::FetchAll() {
    fetched = 0;
    toFetch = static_cast<int>(payload.entries.size());
    for (const auto& [name, entry] : payload.entries) Queue(entry);
}

bool ManifestFile::StoreEntryPayload(const std::string& body, const std::wstring& targetPath) {
    std::string content;
    const int error = InflateContainer(body, content);
    if (error != Z_OK) return Reported(InflateFailure(targetPath, error));
    // A file that cannot be written is a failure: counting it would finish the manifest without it.
    if (const unsigned long written = WriteFileAtomically(targetPath, content.data(), content.size()))
        return Reported(FailWithCode(targetPath, 0, L"创建文件失败,检查是否游戏运行中", written));
    return ++fetched == toFetch;
}

std::wstring FindLocalManifest(const std::wstring& prefix) {
    std::wstring found;
    ForEachClientFile(prefix, false, [&](const std::wstring& path) {
        found = path;
        return false;
    });
    return found;
}

void DeleteManifestFiles(const std::wstring& prefix) {
    ForEachClientFile(prefix, true, [](const std::wstring& path) {
        DeleteFileW(path.c_str());
        return true;
    });
}

void LoadFromDownload(const std::string& body, const std::wstring& localPath, int index) {
    UpdateState& state = Session().state;
    auto current = std::make_unique<ManifestFile>(index);
    current->path = localPath;
    current->raw = body;
    if (!Reported(ParseContainer(current->raw, localPath, current->payload))) return;
    ManifestFile& manifest = *(state.current[index] = std::move(current));
    manifest.IndexDigests();
    Session().steps.Begin(UpdateStep::FileUpdates);
    for (const auto& folder : manifest.payload.folders) {
        CreateDirectories(Session().gameDir + folder);
    }

    const std::wstring localManifest = FindLocalManifest(ManifestPrefix(index));
    int64_t bytes = 0;
    if (localManifest.empty()) {
        manifest.FetchAll();
        bytes = static_cast<int64_t>(manifest.payload.totalSize);
    } else {
        state.local[index] = std::make_unique<ManifestFile>(index);
        if (!state.local[index]->LoadFromFile(localManifest)) {
            ReportFailure(Fail(localManifest, L"读取本地Manifest文件信息失败"));
            state.SetBytesToFetch(index, 0);
            return;
        }
        bytes = manifest.CompareWith(*state.local[index]);
    }
    state.SetBytesToFetch(index, bytes);
    LogCompared(manifest, bytes);
    // Nothing to fetch (all current, or an empty manifest): the manifest is finished now.
    if (manifest.toFetch == 0) state.FinishManifest(index);
}
