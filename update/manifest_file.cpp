#include "update/manifest_file.h"

#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <optional>

#include "base/core/text.h"
#include "base/folders.h"
#include "base/log.h"
#include "base/unique_handle.h"
#include "net/download_task.h"
#include "update/core/container.h"
#include "update/core/content_digest.h"
#include "update/core/stream_inflate.h"
#include "net/download_tags.h"
#include "update/disk_space.h"
#include "update/file_io.h"
#include "update/update_requests.h"
#include "update/update_session.h"
#include "update/update_ui.h"

const wchar_t* ManifestPrefix(int index) { return index == 0 ? L"zu.manifest" : L"zus.manifest"; }

namespace {

const wchar_t kFetchMark[] = L".kfdl";
const wchar_t kTemporaryFolder[] = L".kfwrite/";

// A new name costs a look through its folder, and the game's folders hold thousands: the files are
// written in a folder of the launcher's, nearly empty, on the same volume.
const std::wstring& TemporaryFolder() {
    UpdateSession& session = Session();
    std::call_once(session.temporaryFolderReady,
                   [&] { session.temporaryFolder = PrepareTemporaryFolder(session.gameDir + kTemporaryFolder); });
    return session.temporaryFolder;
}

class DiscardedOutput : public InflateOutput {
public:
    bool Write(const void*, size_t) override { return true; }
};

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
    if (!ReadWholeFile(filePath, raw)) return false;
    return Reported(ParseContainer(raw, filePath, payload));
}

// The tag comes from the server's hash text: only letters and digits of it reach the file name, so it can
// name no other folder, stream or fetch mark.
std::wstring FetchPath(const std::wstring& target, const std::wstring& tag) {
    std::wstring plain = tag;
    for (wchar_t& c : plain)
        if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'))) c = L'_';
    return target + kFetchMark + plain;
}

std::wstring TargetOfFetch(const std::wstring& path) {
    const size_t mark = path.rfind(kFetchMark);
    return mark == std::wstring::npos ? path : path.substr(0, mark);
}

void ManifestFile::IndexDigests() {
    AddDigests(payload, digests);
}

bool ManifestFile::Accepts(const std::string& body, const std::wstring& targetPath) const {
    const std::wstring& gameDir = Session().gameDir;
    if (targetPath.compare(0, gameDir.size(), gameDir) != 0) return true;
    const auto found = digests.find(LandingKey(targetPath.substr(gameDir.size())));
    if (found == digests.end()) return true;
    // Hashed as it inflates, nothing kept: the body is written once it is accepted.
    DiscardedOutput nothing;
    DigestingOutput digesting(nothing);
    ViewSource source(body.data(), body.size());
    if (InflateContainerTo(source, digesting) == Z_OK && DigestMatches(found->second, digesting.HexDigest())) return true;
    Log(L"refused: " + targetPath + L" is not what its manifest publishes");
    return false;
}

void ManifestFile::Queue(const ManifestEntry& entry) const {
    const int tag = index == 0 ? DT_FILE : DT_FILE_SPECIAL;
    const std::wstring target = Session().gameDir + entry.relativePath;
    if (entry.size >= kLargeEntryBytes)
        DownloadToFile(tag, FetchPath(target, entry.tag), entry.ServerPath(), true, entry.DisplayText());
    else
        DownloadToMemory(tag, target, entry.DisplayText(), entry.ServerPath(), !digests.empty());
}

std::vector<const ManifestEntry*> ManifestFile::ToFetch(const ManifestFile* local) const {
    std::vector<const ManifestEntry*> changed;
    for (const auto& [name, entry] : payload.entries) {
        if (local) {
            const auto found = local->payload.entries.find(name);
            if (found != local->payload.entries.end() && found->second.hash == entry.hash) continue;
        }
        changed.push_back(&entry);
    }
    return changed;
}

int64_t ManifestFile::QueueEntries(const std::vector<const ManifestEntry*>& entries) {
    fetched = 0;
    toFetch = static_cast<int>(entries.size());
    int64_t bytes = 0;
    for (const ManifestEntry* entry : entries) {
        Queue(*entry);
        bytes += entry->size;
    }
    return bytes;
}

int64_t ManifestFile::CompareWith(const ManifestFile& local) { return QueueEntries(ToFetch(&local)); }

void ManifestFile::FetchAll() { QueueEntries(ToFetch(nullptr)); }

bool ManifestFile::StoreEntryPayload(const std::string& body, const std::wstring& targetPath) {
    ViewSource source(body.data(), body.size());
    return StoreEntry(source, targetPath);
}

bool ManifestFile::StoreFetchedEntry(const std::wstring& fetchPath) {
    bool last = false;
    {
        FileSource source(fetchPath);
        // Fetched to a file, it was never checked on arrival: its digest is checked as it inflates.
        const std::wstring target = TargetOfFetch(fetchPath);
        const auto digest = digests.find(LandingKey(target.substr(std::min(target.size(), Session().gameDir.size()))));
        last = StoreEntry(source, target, digest == digests.end() ? nullptr : &digest->second);
    }
    // Used, or not a payload: either way the next fetch starts afresh.
    DeleteFileW(fetchPath.c_str());
    return last;
}

bool ManifestFile::StoreEntry(ByteSource& payload, const std::wstring& targetPath, const std::wstring* digest) {
    // Inflated piece by piece into the file; a file that cannot be written is a failure, since counting
    // it would finish the manifest without it.
    GameFileOutput file(targetPath, L"创建文件失败,检查是否游戏运行中", TemporaryFolder());
    if (!Reported(file.Open())) return false;
    std::optional<DigestingOutput> digesting;
    if (digest) digesting.emplace(file);
    const int error = InflateContainerTo(payload, digesting ? static_cast<InflateOutput&>(*digesting) : file);
    if (error == Z_ERRNO) return Reported(file.WriteFailure());
    if (error != Z_OK) return Reported(InflateFailure(targetPath, error));
    if (digesting && !DigestMatches(*digest, digesting->HexDigest()))
        return Reported(Fail(FormatText(L"%d , %ls", DL_CHECK_FAILED, targetPath.c_str()), L"下载文件失败"));
    if (!Reported(file.Commit())) return false;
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
    const std::wstring localManifest = FindLocalManifest(ManifestPrefix(index));
    if (!localManifest.empty()) {
        state.local[index] = std::make_unique<ManifestFile>(index);
        if (!state.local[index]->LoadFromFile(localManifest)) {
            ReportFailure(Fail(localManifest, L"读取本地Manifest文件信息失败"));
            state.SetBytesToFetch(index, 0);
            return;
        }
    }
    const auto entries = manifest.ToFetch(localManifest.empty() ? nullptr : state.local[index].get());
    // What the changed files will take, against the volume's free space, before anything is fetched.
    uint64_t need = 0;
    for (const ManifestEntry* entry : entries) need += entry->size;
    if (!RoomForUpdate(need)) return;
    for (const auto& folder : manifest.payload.folders) CreateDirectories(Session().gameDir + folder);
    int64_t bytes = manifest.QueueEntries(entries);
    if (localManifest.empty()) bytes = static_cast<int64_t>(manifest.payload.totalSize);
    state.SetBytesToFetch(index, bytes);
    LogCompared(manifest, bytes);
    // Nothing to fetch (all current, or an empty manifest): the manifest is finished now.
    if (manifest.toFetch == 0) state.FinishManifest(index);
}
