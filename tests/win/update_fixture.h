// An application object set up for one update in fresh folders, whose downloads are queued and kept
// (no worker runs) so that tests can see what would be fetched.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/global_module.h"
#include "tests/win/test_support.h"
#include "update/update_state.h"

class UpdateTest : public ::testing::Test {
protected:
    UpdateTest();
    ~UpdateTest() override;

    // Every task queued since the last call, oldest first.
    std::vector<DownloadTask> TakeQueued();
    // The client folder with "\" separators.
    std::wstring ClientFolder() const;
    std::wstring GameFolder() const;

    static void CountCompletion();
    static inline int completions_ = 0;

    TestFolders folders_;
    MessageBoxRecorder boxes_;
    CGlobalModule app_;
};

// A manifest container for a few entries ("name", "hash", size, folder index) in the given folders.
std::string ManifestContainer(const std::vector<std::string>& folders, const std::vector<ManifestRecord>& records,
                              uint32_t totalSize = 0);
