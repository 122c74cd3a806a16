// The miniver ini: the "res" section names the resource-info version, "exe" (or "exeD" for a debug
// build) the package and both manifests.
#pragma once

#include <filesystem>
#include <string>

#include "tools/publisher/staging.h"

struct MiniverVersions {
    std::string resInfo, pack, manifest1, manifest2;
};

// Rewrites the "res" section and the section of this build in `path`, keeping every other one; written
// through `staging`.
bool WriteMiniver(const std::filesystem::path& path, bool debug, const MiniverVersions& versions, Staging& staging,
                  std::string& error);

// The versions the section of this build names; false with `error` when one is missing.
bool ReadMiniver(const std::filesystem::path& path, bool debug, MiniverVersions& versions, std::string& error);
