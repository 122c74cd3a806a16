/*
 * Tests which manifest pairs CarriesDigests accepts, and how MakeHealPlan merges a main and a
 * special manifest into one list of places to check. Payload builds a manifest from (folder, name,
 * hash) triples, keyed by name, with folder and name joined by a backslash.
 */
#include "update/core/heal_plan.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Both hold 64 hex digits, the length these tests treat as a digest, and B shows that upper case
// also counts.
const std::wstring kDigestA(64, L'a');
const std::wstring kDigestB(64, L'B');

// A payload of entries given as (folder, name, hash).
ManifestPayload Payload(std::initializer_list<std::array<std::wstring, 3>> entries) {
    ManifestPayload payload;
    for (const auto& [folder, name, hash] : entries) {
        ManifestEntry entry;
        entry.name = name;
        entry.hash = hash;
        entry.relativePath = folder + L"\\" + name;
        // A later triple with the same name replaces the earlier one.
        payload.entries[name] = entry;
    }
    return payload;
}

// A single hash that is not exactly 64 digits makes the whole pair unable to tell a damaged file,
// while an empty special manifest does not.
TEST(HealPlan, OnlyManifestsThatNameEveryFileByItsDigestCanTellADamagedFile) {
    const struct {
        const char* what;
        ManifestPayload main, special;
        bool carries;
    } cases[] = {
        {"digests in both", Payload({{L"data", L"a", kDigestA}}), Payload({{L"data", L"b.dat", kDigestB}}), true},
        {"an empty special manifest", Payload({{L"data", L"a", kDigestA}}), Payload({}), true},
        {"no file named at all", Payload({}), Payload({}), false},
        {"one version name among digests", Payload({{L"data", L"a", kDigestA}, {L"data", L"b", L"hash0001"}}),
         Payload({}), false},
        {"63 digits", Payload({{L"data", L"a", kDigestA.substr(1)}}), Payload({}), false},
    };
    for (const auto& c : cases) EXPECT_EQ(CarriesDigests(c.main, c.special), c.carries) << c.what;
}

TEST(HealPlan, APlaceBothManifestsNameIsCheckedOnceAndFetchedThroughTheMainOne) {
    const ManifestPayload main = Payload({{L"data", L"A.txt", kDigestA}, {L"res", L"x.bin", kDigestA}});
    // "data/" with "a.TXT" names the same place as main's "data\\A.txt", so here neither
    // separators nor letter case tell the two places apart.
    const ManifestPayload special = Payload({{L"data/", L"a.TXT", kDigestB}, {L"data", L"b.dat", kDigestB}});
    const auto plan = MakeHealPlan(main, special);
    // There are three places: the shared one, main's x.bin, and the special manifest's own b.dat.
    // The index field says which manifest the file is fetched through, with 0 for main and 1 for
    // special.
    ASSERT_EQ(plan.size(), 3u);
    EXPECT_EQ(plan[0].index, 0);
    EXPECT_EQ(plan[0].entry->relativePath, L"data\\A.txt");
    // The shared place lists main's digest first and then special's, and a file matching either
    // one counts as whole.
    EXPECT_EQ(plan[0].digests, (std::vector<std::wstring>{kDigestA, kDigestB})) << "whole with either";
    EXPECT_EQ(plan[1].entry->relativePath, L"res\\x.bin");
    EXPECT_EQ(plan[2].index, 1);
    EXPECT_EQ(plan[2].entry->relativePath, L"data\\b.dat");
    EXPECT_EQ(plan[2].digests, std::vector<std::wstring>{kDigestB});
}

}  // namespace
