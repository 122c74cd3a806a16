// The update road's state for the whole process: where it works, the update in hand (at most one, or a
// repair), its manifests and byte counts, and the version check. The application makes one, with itself
// as the host; it stays in charge (`Session()`) until it goes, after the download workers have stopped.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/plain_http_get.h"
#include "update/signed_objects.h"
#include "update/update_host.h"
#include "update/update_state.h"
#include "update/update_steps.h"

// Fixed at start.
struct UpdateConfig {
    std::wstring baseDir;  // the program folder, "/" separated, with a trailing "/"
    std::wstring versionCheckUrl;
    std::wstring versionDownloadUrl;
    // The operator's public key in hexadecimal: with one, what the launcher runs or trusts must carry
    // its signature; empty, nothing is asked for.
    std::string operatorKey;
};

class PackageStream;

class UpdateSession {
public:
    UpdateSession(UpdateHost& host, UpdateConfig config);
    ~UpdateSession();
    UpdateSession(const UpdateSession&) = delete;
    UpdateSession& operator=(const UpdateSession&) = delete;
    // Waits for work of the session's own thread; called once leaving has begun, before the downloader stops.
    void JoinWork();

    UpdateHost& host;
    const UpdateConfig config;
    const std::wstring clientFolder = L"client/";
    const std::wstring releaseDir = clientFolder + L"zuRelease/";
    const std::wstring debugDir = clientFolder + L"zuDebug/";
    const std::wstring clientExe = L"zu.exe";
    const std::wstring gameDir;  // baseDir + clientFolder

    // One update or repair at a time; read and written from the UI thread and the workers.
    std::atomic<bool> updating{false};
    std::atomic<bool> repairing{false};
    // The update in hand, set when it starts and read by its workers after.
    std::wstring loadInfo;
    bool debugClient = false;
    std::wstring clientDir;  // baseDir + releaseDir or debugDir
    std::vector<std::wstring> hostList;
    std::wstring resInfoVersion;
    std::vector<std::wstring> packageFolders;
    std::unique_ptr<PackageStream> packageStream;  // the package's records staged as they arrive
    UpdateState state;
    StepClock steps;          // for the log
    std::mutex progressLock;  // the file-progress accounting of the two workers
    // What the login window has yet to show of the update: progress and status come one per fetched file
    // (progress once per piece of the package too), thousands in a burst. The window takes the newest
    // of each, at most once a pace; see update_ui.cpp.
    struct PendingShow {
        std::mutex lock;
        std::optional<float> fraction;
        bool full = false;  // a share of the whole came: shown before any later share (a new phase's)
        std::optional<std::wstring> status;
        float rate = 0;
        bool pacing = false;  // a show is on its way, or the window rests after one
    } pendingShow;
    // The manifests' files are written here and renamed into place (empty: beside each file); prepared
    // by the first of them.
    std::once_flag temporaryFolderReady;
    std::wstring temporaryFolder;
    PlainHttpGet plainHttp;   // the pay link, asked for by a worker
    // A repair that heals: the check's thread, and the file downloads it queued that have not ended.
    struct Heal {
        std::thread check;
        std::atomic<bool> active{false};
        std::atomic<int> outstanding{0};
        void (*complete)() = nullptr;  // the update's final step, put back when the heal ends
    } heal;
    SignatureWaits signatureWaits;  // finished downloads waiting for their signatures
    // The version check: once per session, on the UI thread.
    bool versionCheckStarted = false;
    std::wstring newestVersion;

private:
    UpdateSession* previous_;
};

// The session in charge: the application's, or the one a test made last.
UpdateSession& Session();
