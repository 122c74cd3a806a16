/*
 * Gathers what an earlier publication's manifests list. Load finds the main and special manifests
 * in the client folder and reads them newest first. Add inflates and parses each one, and for
 * every "folder/name" keeps each distinct content hash once with the path of its payload. For
 * looks a file up without changing anything, so lookups after Load do not alter the index.
 */
#include "tools/publisher/previous_tree.h"

#include <algorithm>

#include "update/core/container.h"
#include "update/core/manifest_format.h"
#include "tools/publisher/game_files.h"
#include "tools/publisher/whole_file.h"

namespace fs = std::filesystem;

namespace {

bool StartsWith(const std::wstring& text, const std::wstring& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

bool PreviousTree::Load(const fs::path& root, const std::wstring& client, std::string& error) {
    std::vector<std::pair<fs::file_time_type, fs::path>> manifests;
    std::error_code ec;
    // An error listing the folder just ends the loop; only finding no readable manifest is
    // reported.
    for (fs::directory_iterator it(root / PathOf(client), ec), end; !ec && it != end; it.increment(ec)) {
        const std::wstring name = WideOf(it->path().filename());
        const bool manifest = StartsWith(name, L"zu.manifest") || StartsWith(name, L"zus.manifest");
        std::error_code ignored;
        // Any name containing ".kfpart" is left out, wherever it appears.
        if (manifest && name.find(L".kfpart") == std::wstring::npos)
            manifests.emplace_back(it->last_write_time(ignored), it->path());
    }
    // Sorting the pairs in reverse puts the latest write time first, with ties ordered by path.
    std::sort(manifests.rbegin(), manifests.rend());  // the newest first
    for (const auto& [unused, path] : manifests) Add(root, ReadWholeFile(path));
    // Counts manifests that read, not files found. Unreadable ones were dropped silently by Add.
    if (manifests_ == 0) {
        error = "no readable manifest in " + Shown(root / PathOf(client)) + ", so nothing can be taken from it";
        return false;
    }
    return true;
}

// A manifest that does not read is left out: its files are compressed again.
void PreviousTree::Add(const fs::path& root, const std::string& container) {
    std::string bytes;
    ManifestPayload payload;
    std::wstring problem;
    // A non-zero result from InflateContainer, or a parse that fails, leaves the manifest out.
    if (InflateContainer(container, bytes) != 0 || !ParseManifestPayload(bytes, payload, problem)) return;
    ++manifests_;
    for (const auto& [unused, entry] : payload.entries) {
        const std::wstring& folder = payload.folders[entry.folderIndex];
        std::vector<PreviousEntry>& known = entries_[TreePath(folder, entry.name)];
        const std::string hash(entry.hash.begin(), entry.hash.end());
        // Manifests arrive newest first, so a hash seen again keeps the path from the newest
        // manifest. The payload lies at folder/name+tag below the root.
        if (std::none_of(known.begin(), known.end(), [&](const PreviousEntry& e) { return e.hash == hash; }))
            known.push_back({hash, entry.size, root / PathOf(TreePath(folder, entry.name + entry.tag))});
    }
}

const std::vector<PreviousEntry>& PreviousTree::For(const std::wstring& folder, const std::wstring& name) const {
    // A lookup that finds nothing returns this lasting empty list, so the returned reference stays
    // valid and the map is never written.
    static const std::vector<PreviousEntry> none;
    const auto found = entries_.find(TreePath(folder, name));
    return found == entries_.end() ? none : found->second;
}
