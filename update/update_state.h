// The record of one resource update: its manifests, byte counts and transfer rate (the session's).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "update/manifest_file.h"
#include "update/update_driver.h"

struct UpdateState {
    std::unique_ptr<ManifestFile> current[2];
    std::unique_ptr<ManifestFile> local[2];
    // Byte counts are 64-bit: one update may change more than 2 GiB.
    int64_t bytesToFetch[2] = {-1, -1};
    std::atomic<int64_t> totalToFetch{0};
    std::atomic<int64_t> transferred{0};
    std::atomic<int64_t> windowBytes{0};
    uint64_t windowStart = 0;  // milliseconds since the system started
    std::atomic<float> rate{0.0f};  // KB/s, read by whichever thread reports progress
    std::atomic<int> pendingManifests{0};
    std::atomic<int> manifestsToCompare{0};  // manifests queued and not yet compared, for the log's step

    // The update's final step, run when the last pending manifest finishes.
    void (*complete)() = &UpdateComplete;

    // Forgets the manifests and byte counts of the previous update.
    void ResetUpdateState();
    // Stores the finished manifest (replacing every older file of its prefix) and, when it was the
    // last pending one, runs the final step.
    void FinishManifest(int index);
    float Rate() const { return rate.load(); }
    // Counts received bytes and keeps the transfer rate over windows of at least a second; the new total.
    int64_t AddTransferred(int bytes);
    // The same at the time `now` (milliseconds since the system started).
    int64_t AddTransferredAt(int bytes, uint64_t now);
    // Sets bytes to fetch of one manifest and the total of the known ones.
    void SetBytesToFetch(int index, int64_t bytes);
};
