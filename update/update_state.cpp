/*
 * Keeps the update's byte totals and per-manifest counts. It also measures a transfer rate over
 * windows of at least a second and counts the pending manifests; the last of them to finish runs
 * the update's final step.
 */
#include "update/update_state.h"

#include <windows.h>

#include "base/log.h"
#include "update/file_io.h"

int64_t UpdateState::AddTransferred(int bytes) { return AddTransferredAt(bytes, GetTickCount64()); }

// The 64-bit millisecond clock neither wraps (the 32-bit one does after 49.7 days) nor loses the
// milliseconds a float drops once the machine has run for hours.
int64_t UpdateState::AddTransferredAt(int bytes, uint64_t now) {
    // The first call opens the window at `now` and lets its bytes stand as the rate until a full
    // second has passed.
    if (windowStart == 0) {
        windowStart = now;
        rate = static_cast<float>(bytes);
        windowBytes = bytes / 1000;
    } else if (bytes > 0) {
        windowBytes += bytes;
        if (now >= windowStart + 1000) {
            const double elapsed = static_cast<double>(now - windowStart);
            // Bytes per millisecond are kilobytes per second: 250000 bytes over 1250 ms give a
            // rate of 200.
            rate = static_cast<float>(static_cast<double>(windowBytes.load()) / elapsed);
            windowStart = now;
            windowBytes = 0;
        }
    }
    return transferred += bytes;
}

void UpdateState::ResetUpdateState() {
    totalToFetch = 0;
    transferred = 0;
    for (int index = 0; index < 2; ++index) {
        bytesToFetch[index] = -1;
        current[index].reset();
        local[index].reset();
    }
}

void UpdateState::SetBytesToFetch(int index, int64_t bytes) {
    bytesToFetch[index] = bytes;
    int64_t total = 0;
    for (int64_t known : bytesToFetch) {
        // The sum stops at the first unknown (-1) count: {-1, 500} totals 0, {300, -1} totals 300,
        // {300, 500} totals 800.
        if (known < 0) break;
        total += known;
    }
    totalToFetch = total;
}

void UpdateState::FinishManifest(int index) {
    ManifestFile& manifest = *current[index];
    DeleteManifestFiles(ManifestPrefix(index));
    if (const unsigned long error = WriteFileAtomically(manifest.path, manifest.raw.data(), manifest.raw.size()))
        LogFailure(Fail(L"manifest not stored: " + manifest.path, L"", error));
    // The call whose decrement leaves the count at zero or below runs the final step; a null
    // `complete` runs nothing.
    if (--pendingManifests <= 0 && complete) complete();
}
