// Manifests on disk and from the server: comparing them, fetching what changed, and storing the
// finished manifest.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "update/core/content_digest.h"
#include "update/core/manifest_format.h"
#include "update/core/package_format.h"

// Entries this large (inflated) are fetched into a file beside their target rather than into memory, so
// memory stays flat and a cut body goes on from where it stopped; smaller ones come whole into memory.
constexpr uint32_t kLargeEntryBytes = 16u << 20;

// "<target>.kfdl<tag>": where a large entry's payload is fetched; the tag keeps a kept part to its version.
std::wstring FetchPath(const std::wstring& target, const std::wstring& tag);
// The target a fetch path stands for; any other path as it is.
std::wstring TargetOfFetch(const std::wstring& path);

// Index 0 is the main manifest, 1 the special one.
const wchar_t* ManifestPrefix(int index);

class ManifestFile {
public:
    explicit ManifestFile(int index) : index(index) {}

    // Reads and parses a stored manifest, keeping its bytes; false (with a message for a corrupt one)
    // when it cannot.
    bool LoadFromFile(const std::wstring& filePath);
    // The entries of this manifest that `local` lacks or holds with another hash; every entry without
    // a `local`.
    std::vector<const ManifestEntry*> ToFetch(const ManifestFile* local) const;
    // Queues `entries` (from ToFetch); the bytes they add up to.
    int64_t QueueEntries(const std::vector<const ManifestEntry*>& entries);
    // Queues what ToFetch(&local) gives; the bytes it adds up to.
    int64_t CompareWith(const ManifestFile& local);
    // Queues every entry.
    void FetchAll();
    // Indexes the entries' content digests; done before the first entry is queued, read-only after.
    void IndexDigests();
    // Whether a downloaded entry's body holds what the manifest publishes for `targetPath`.
    bool Accepts(const std::string& body, const std::wstring& targetPath) const;
    // Inflates one downloaded entry into place; true exactly once, when the last entry is written.
    bool StoreEntryPayload(const std::string& body, const std::wstring& targetPath);
    // The same for a large entry fetched into `fetchPath`, which is removed afterwards.
    bool StoreFetchedEntry(const std::wstring& fetchPath);

    const int index;
    std::wstring path;
    ManifestPayload payload;
    std::string raw;  // the container as downloaded or stored, written out unchanged when the manifest finishes
    DigestIndex digests;  // empty when the hash texts are no digests
    int toFetch = 0;
    std::atomic<int> fetched{0};

private:
    void Queue(const ManifestEntry& entry) const;
    // With a `digest`, the inflated bytes must have it before the file is put in place.
    bool StoreEntry(ByteSource& payload, const std::wstring& targetPath, const std::wstring* digest = nullptr);
};

// A downloaded manifest (tag DT_MANIFEST or DT_MANIFEST_SPECIAL): parse it, create its folders, compare
// it with the stored one and queue the changed files; a manifest with nothing to fetch finishes at once.
void LoadFromDownload(const std::string& body, const std::wstring& localPath, int index);

// The first file of the client folder whose name contains `prefix`, or empty. Temporary files of an
// interrupted write are not manifests.
std::wstring FindLocalManifest(const std::wstring& prefix);
// Deletes every file of the client folder whose name contains `prefix`, temporary ones included.
void DeleteManifestFiles(const std::wstring& prefix);
