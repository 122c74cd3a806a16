// The steps of an update as the support log times them, in milliseconds.
#pragma once

#include <atomic>
#include <cstdint>

enum class UpdateStep {
    VersionFiles,  // from the game-login URL to the miniver ini
    Manifests,     // the missing manifests fetched and compared
    PackageDownload,
    PackageInstall,
    FileUpdates,  // the changed files fetched and written
    ClientStart,  // the pay link and the client's start
    Whole,        // from the game-login URL to the client's start
    Count,
};

// Workers and the UI thread begin and end steps; each begun step is logged once, when it ends.
class StepClock {
public:
    // The first begin of a step counts; a later one, before it ends, changes nothing.
    void Begin(UpdateStep step);
    // Logs "update step <name>: <ms> ms" when the step was begun, and forgets it.
    void End(UpdateStep step);
    // Forgets every step, for a new update: a step an earlier one began and never ended (it failed) counts
    // from the new begin.
    void Reset();

private:
    std::atomic<uint64_t> started_[static_cast<int>(UpdateStep::Count)] = {};
};
