#include "update/heal_repair.h"

#include <windows.h>

#include <memory>

#include "base/core/edge_guard.h"
#include "base/core/text.h"
#include "base/folders.h"
#include "base/log.h"
#include "update/core/content_digest.h"
#include "update/core/heal_plan.h"
#include "update/disk_space.h"
#include "update/file_io.h"
#include "update/manifest_file.h"
#include "update/update_session.h"
#include "update/update_ui.h"

namespace {

enum class Check { Whole, Damaged, Stopped };

// The check's share on the login window's bar, with the file in hand on its line: told when the
// percentage moves, so thousands of small files do not flood the window.
class CheckProgress {
public:
    explicit CheckProgress(const std::vector<HealItem>& plan) {
        for (const HealItem& item : plan) total_ += item.entry->size;
    }
    void Advance(uint64_t bytes, const ManifestEntry& entry) {
        done_ += bytes;
        const int percent = total_ == 0 ? 100 : static_cast<int>(done_ * 100 / total_);
        if (percent == shown_) return;
        shown_ = percent;
        ReportStatus(entry.DisplayText());
        ReportProgress(static_cast<float>(percent) / 100.0f);
    }

private:
    uint64_t total_ = 0;
    uint64_t done_ = 0;
    int shown_ = -1;
};

// Whether the file at `item`'s place has its size and one of its digests; read in pieces, and left at
// once when the launcher is leaving.
Check CheckFile(const HealItem& item, CheckProgress& progress) {
    FileSource source(Session().gameDir + item.entry->relativePath);
    if (!source.IsOpen() || source.Size() != item.entry->size) {
        progress.Advance(item.entry->size, *item.entry);
        return Check::Damaged;
    }
    bool stopped = false;
    const std::string hex = SourceDigest(source, [&](size_t count) {
        progress.Advance(count, *item.entry);
        stopped = Session().host.ShuttingDown();
        return !stopped;
    });
    if (stopped) return Check::Stopped;
    for (const std::wstring& digest : item.digests)
        if (DigestMatches(digest, hex)) return Check::Whole;
    return Check::Damaged;
}

void EndHeal(const std::wstring& what) {
    UpdateSession& session = Session();
    Log(what);
    session.state.complete = session.heal.complete;
    session.heal.active = false;
    session.repairing = false;
}

using Damaged = std::vector<const ManifestEntry*>[2];

uint64_t SizeOf(const std::vector<const ManifestEntry*>& entries) {
    uint64_t bytes = 0;
    for (const ManifestEntry* entry : entries) bytes += entry->size;
    return bytes;
}

// Stores again the manifests whose files are whole, and queues the damaged files of the others; the
// last of a manifest's files to arrive stores it.
void Fetch(const Damaged& damaged) {
    UpdateSession& session = Session();
    UpdateState& state = session.state;
    const int count = static_cast<int>(damaged[0].size() + damaged[1].size());
    Log(FormatText(L"repair: %d damaged or missing files to fetch", count));
    state.pendingManifests = 2;
    session.heal.outstanding = count;
    for (int i = 0; i < 2; ++i) {
        state.SetBytesToFetch(i, static_cast<int64_t>(SizeOf(damaged[i])));
        if (damaged[i].empty()) state.FinishManifest(i);
    }
    if (count == 0) return EndHeal(L"repair: every file is whole");
    if (!RoomForUpdate(SizeOf(damaged[0]) + SizeOf(damaged[1]))) return EndHeal(L"repair: too little free space");
    for (int i = 0; i < 2; ++i) {
        // A folder the player removed comes back with its files.
        for (const auto& folder : state.current[i]->payload.folders) CreateDirectories(session.gameDir + folder);
        if (!damaged[i].empty()) state.current[i]->QueueEntries(damaged[i]);
    }
}

void CheckThenFetch(const std::vector<HealItem>& plan) {
    // Until the check has ended and the damaged files are whole again, no manifest is stored: a launcher
    // left half-way installs the package at its next start, as after the old repair.
    for (int i = 0; i < 2; ++i) DeleteManifestFiles(ManifestPrefix(i));
    Damaged damaged;
    CheckProgress progress(plan);
    for (const HealItem& item : plan) {
        const Check check = CheckFile(item, progress);
        if (check == Check::Stopped) return EndHeal(L"repair: stopped, the launcher is leaving");
        if (check == Check::Damaged) damaged[item.index].push_back(item.entry);
    }
    ReportProgress(1.0f);
    Fetch(damaged);
}

void CheckThread(std::vector<HealItem> plan) {
    if (!CatchAtEdge(false, [&] {
            CheckThenFetch(plan);
            return true;
        }))
        EndHeal(L"repair: the check failed");
}

bool LoadStoredManifests(std::unique_ptr<ManifestFile> (&stored)[2]) {
    for (int i = 0; i < 2; ++i) {
        const std::wstring path = FindLocalManifest(ManifestPrefix(i));
        stored[i] = std::make_unique<ManifestFile>(i);
        if (path.empty() || !stored[i]->LoadFromFile(path)) return false;
    }
    return CarriesDigests(stored[0]->payload, stored[1]->payload);
}

}  // namespace

bool StartHealRepair(const std::vector<std::wstring>& hosts) {
    UpdateSession& session = Session();
    session.clientDir = session.config.baseDir + session.releaseDir;
    std::unique_ptr<ManifestFile> stored[2];
    if (hosts.empty() || !LoadStoredManifests(stored)) return false;
    std::vector<HealItem> plan = MakeHealPlan(stored[0]->payload, stored[1]->payload);
    UpdateState& state = session.state;
    state.ResetUpdateState();
    for (int i = 0; i < 2; ++i) {
        stored[i]->IndexDigests();
        state.current[i] = std::move(stored[i]);
    }
    session.hostList = hosts;
    session.debugClient = false;
    session.heal.complete = state.complete;
    state.complete = nullptr;  // a heal ends without starting the game
    session.heal.active = true;
    session.JoinWork();
    Log(FormatText(L"repair: checking %d files against their digests", static_cast<int>(plan.size())));
    if (CatchAtEdge(false, [&] {
            session.heal.check = std::thread(CheckThread, std::move(plan));
            return true;
        }))
        return true;
    state.complete = session.heal.complete;
    session.heal.active = false;
    return false;
}

void OnHealFileEnded() {
    UpdateSession& session = Session();
    if (!session.heal.active || --session.heal.outstanding > 0) return;
    EndHeal(session.state.pendingManifests <= 0
                ? L"repair: the damaged files are fetched and the manifests stored"
                : L"repair: a file was not fetched; the next start installs the package");
}
