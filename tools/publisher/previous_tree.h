// An earlier publication: what its manifests list for each file, so that a file whose content is the
// same as the payload published for it is not compressed again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

struct PreviousEntry {
    std::string hash;  // the manifest's digest of the content
    uint32_t size = 0;
    std::filesystem::path payload;
};

class PreviousTree {
public:
    // Reads every main and special manifest of the tree's client folder ("zuRelease" or "zuDebug"); false
    // with `error` when not one can be read.
    bool Load(const std::filesystem::path& root, const std::wstring& client, std::string& error);
    // What the manifests list for the file at `folder` (with "/") and `name`, newest manifest first, each
    // content once. Any thread.
    const std::vector<PreviousEntry>& For(const std::wstring& folder, const std::wstring& name) const;
    size_t Manifests() const { return manifests_; }

private:
    void Add(const std::filesystem::path& root, const std::string& container);

    std::map<std::wstring, std::vector<PreviousEntry>> entries_;  // by "folder/name"
    size_t manifests_ = 0;
};
