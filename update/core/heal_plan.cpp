/*
 * Builds the repair plan from the two parsed manifests. CarriesDigests decides whether a check by
 * content digest is possible at all. MakeHealPlan then folds both manifests' entries into one item
 * per case-folded place.
 */
#include "update/core/heal_plan.h"

#include <map>

#include "base/core/text.h"
#include "update/core/content_digest.h"

namespace {

// Windows compares file names without letter case; the ASCII letters are the ones game files use.
std::wstring PlaceKey(const std::wstring& relativePath) { return LowerAscii(LandingKey(relativePath)); }

}  // namespace

bool CarriesDigests(const ManifestPayload& main, const ManifestPayload& special) {
    size_t named = 0;
    for (const ManifestPayload* payload : {&main, &special}) {
        for (const auto& [name, entry] : payload->entries) {
            if (!IsContentDigest(entry.hash)) return false;
            ++named;
        }
    }
    // Both manifests being empty gives false, since there is nothing to judge.
    return named > 0;
}

std::vector<HealItem> MakeHealPlan(const ManifestPayload& main, const ManifestPayload& special) {
    std::vector<HealItem> plan;
    std::map<std::wstring, size_t> byPlace;
    const ManifestPayload* payloads[2] = {&main, &special};
    for (int index = 0; index < 2; ++index) {
        for (const auto& [name, entry] : payloads[index]->entries) {
            // The map keeps the plan index of each place's first item. For example, main
            // "Data\A.pak" and special "data\a.pak" become one item of index 0 holding both
            // hashes.
            const auto [found, added] = byPlace.emplace(PlaceKey(entry.relativePath), plan.size());
            // The item points into the payload's own map, so both payloads must outlive the plan.
            if (added) plan.push_back(HealItem{index, &entry, {}});
            plan[found->second].digests.push_back(entry.hash);
        }
    }
    return plan;
}
