#include "update/update_state.h"

#include "update/file_io.h"

UpdateState& TheUpdateState() {
    static UpdateState state;
    return state;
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

void UpdateState::SetBytesToFetch(int index, int bytes) {
    bytesToFetch[index] = bytes;
    int total = 0;
    for (int known : bytesToFetch) {
        if (known < 0) break;
        total += known;
    }
    totalToFetch = total;
}

void UpdateState::FinishManifest(int index) {
    ManifestFile& manifest = *current[index];
    DeleteManifestFiles(ManifestPrefix(index));
    WriteFileAtomically(manifest.path, manifest.raw.data(), manifest.raw.size());
    if (--pendingManifests <= 0 && complete) complete();
}
