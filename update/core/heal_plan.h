// Which files a repair can check against the stored manifests, so that it fetches only the damaged ones.
#pragma once

#include <string>
#include <vector>

#include "update/core/manifest_format.h"

// One place below the game folder: the entry it is fetched through (of manifest `index`) and every
// digest a whole file there may have.
struct HealItem {
    int index = 0;
    const ManifestEntry* entry = nullptr;
    std::vector<std::wstring> digests;
};

// Whether the manifests name every file by its content digest, and name one at least: only then can
// each file be told whole or damaged.
bool CarriesDigests(const ManifestPayload& main, const ManifestPayload& special);

// One item per place, main manifest first, each in its manifest's order. A place that both manifests
// name (in any letter case: the system's names ignore it) is one item, whole with either digest and
// fetched through the main one, so that two downloads never write the same file.
std::vector<HealItem> MakeHealPlan(const ManifestPayload& main, const ManifestPayload& special);
