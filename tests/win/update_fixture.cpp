/*
 * Sets up and tears down the shared update session around each UpdateTest, and offers helpers to
 * read queued downloads and folders. The constructor installs CountCompletion as the session's
 * completion callback, so completions_ counts its calls. The destructor clears both the state and
 * the callback, so no later code calls into a fixture that is gone.
 */
#include "tests/win/update_fixture.h"

#include "base/core/text.h"
#include "base/folders.h"
#include "update/core/container.h"

UpdateTest::UpdateTest() : app_(ModuleSetup::FromProcess()) {
    app_.downloader = std::make_unique<HTTPDownloader>(0);  // no worker: tasks stay queued
    app_.update->clientDir = app_.settings.baseDir + L"client/zuRelease/";
    CreateDirectories(ClientFolder());
    UpdateState& state = Session().state;
    state.ResetUpdateState();
    state.pendingManifests = 0;
    state.complete = &UpdateTest::CountCompletion;
    // completions_ is static and shared by every fixture, so each test starts it again from zero.
    completions_ = 0;
}

UpdateTest::~UpdateTest() {
    Session().state.ResetUpdateState();
    Session().state.complete = nullptr;
}

void UpdateTest::CountCompletion() { ++completions_; }

std::vector<DownloadTask> UpdateTest::TakeQueued() {
    std::vector<DownloadTask> tasks;
    while (auto task = app_.downloader->TakeTask()) tasks.push_back(*task);
    return tasks;
}

std::wstring UpdateTest::GameFolder() const {
    std::wstring folder = app_.update->gameDir;
    // Converts the stored '/' separators into '\'.
    return ReplaceAll(folder, L"/", L"\\");
}

std::wstring UpdateTest::ClientFolder() const {
    std::wstring folder = app_.update->clientDir;
    return ReplaceAll(folder, L"/", L"\\");
}

std::string ManifestContainer(const std::vector<std::string>& folders, const std::vector<ManifestRecord>& records,
                              uint32_t totalSize) {
    // The payload is wrapped with MakeContainer, the same way the road tests wrap the files they
    // serve.
    return MakeContainer(WriteManifestPayload(1, totalSize, folders, records));
}
