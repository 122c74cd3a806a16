// The application object: every form, folder, configuration value and update flag of the process.
#pragma once

#include <windows.h>

#include <atomic>
#include <ctime>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "forms/form_back.h"
#include "forms/form_game.h"
#include "forms/form_login.h"
#include "forms/form_third_login.h"
#include "net/http_downloader.h"
#include "net/plain_http_get.h"
#include "app/ui_tasks.h"
#include "telemetry/install_stats.h"

struct UpdateState;

// What a start is given from outside; the defaults are this process's command line and clock.
struct ModuleSetup {
    std::wstring commandLine;
    std::tm now{};

    static ModuleSetup FromProcess();
};

class CGlobalModule {
    // Keeps this object in charge until its last member (the forms' windows) is gone.
    struct Registration {
        explicit Registration(CGlobalModule* self);
        ~Registration();
        CGlobalModule* previous;
    } registration_;

public:
    explicit CGlobalModule(const ModuleSetup& setup = ModuleSetup::FromProcess());
    CGlobalModule(const CGlobalModule&) = delete;
    CGlobalModule& operator=(const CGlobalModule&) = delete;
    virtual ~CGlobalModule();

    // Ends the process's work in the order its parts depend on each other: the download workers (and
    // the unpacking they run) stop, then every window and browser control goes, while COM is still up.
    // Safe to call more than once; the destructor calls it too.
    void Shutdown();
    // Set once Shutdown has begun: long work on the workers ends at its next step.
    bool ShuttingDown() const { return shuttingDown_; }

    // A form whose window has gone, kept until the message loop is back at its top: its own code may
    // still be on the stack below the message that ended it (a message box's loop runs others).
    void Retire(std::unique_ptr<CKVForm> form);
    // Frees the retired forms; called by the message loop between messages.
    void FreeRetiredForms();

    // The message loop's filter: true when the foreground form consumed the message.
    virtual bool PreTranslateMessage(MSG& message);

    // Queue a download for the application's download callback (starting the workers when needed).
    // To the user's temporary folder + `fileName` (an empty name: the URL's last segment), over the
    // mirrors when given.
    void DownloadToTemp(const std::wstring& url, int tag, const std::wstring& fileName,
                        const std::vector<std::wstring>& mirrors);
    // Into memory, from every download host joined with `resourcePath`.
    void DownloadToMemory(int tag, const std::wstring& savePath, const std::wstring& extra,
                          const std::wstring& resourcePath);

    // One URL into a file: `savePath`, or the URL's last segment in the folder `savePath`.
    void DownloadUrl(int tag, const std::wstring& url, const std::wstring& savePath, bool nameFromUrl);
    // Into a file at `savePath`, from every download host joined with `resourcePath`.
    void DownloadToFile(int tag, const std::wstring& savePath, const std::wstring& resourcePath);

    // The update's news on the UI thread, where the update road posts them (update/update_ui.h): the
    // login window's bar and line, and message boxes over it.
    virtual void ShowUpdateProgress(float fraction, float rate);
    virtual void ShowUpdateStatus(const std::wstring& text, float rate);
    virtual void ShowUpdateMessage(const std::wstring& text, const std::wstring& caption);
    // The game client is on its way: the launcher closes.
    virtual void OnGameStarted();
    // A report mode's report has ended, or the upgrader has taken over: the launcher closes.
    void ExitLauncher();

    // Counts this start once (not for post-setup or show-desktop starts) and returns the count.
    int GetRunCount();

    // Made first and closed first: every task of the workers for the UI thread goes through it.
    UiTasks ui;
    HINSTANCE instance = nullptr;
    int showCommand = 0;
    wchar_t title[100] = {};
    wchar_t windowClass[100] = {};
    CFormBack formBack;
    CFormLogin formLogin;
    std::unique_ptr<CFormGame> formGame;
    std::unique_ptr<CFormThirdLogin> formThirdLogin;
    std::unique_ptr<HTTPDownloader> downloader;
    std::unique_ptr<PlainHttpGet> plainHttp;
    // Hears every download the application queues; tests may put their own in its place.
    DownloadCallback downloadCallback;
    InstallStats stats;
    std::wstring newestVersion;
    std::vector<std::wstring> hostList;
    std::wstring loginUrl;
    std::wstring versionCheckUrl;
    std::wstring versionDownloadUrl;
    std::wstring refer;
    std::wstring uid;
    int topMost = 0;
    int autoRun = 0;
    std::wstring payServer;
    std::wstring payUser;
    int runCount = 0;
    std::wstring loadInfo;
    bool debugClient = false;
    std::wstring baseDir;
    std::wstring gameDir;
    std::wstring clientDir;
    std::wstring clientFolder;
    std::wstring releaseDir;
    std::wstring debugDir;
    std::wstring clientExe;
    bool versionCheckStarted = false;  // the version check runs once per start
    // Read and written from the UI thread and the download workers.
    std::atomic<bool> updating{false};
    std::atomic<bool> repairing{false};
    CRITICAL_SECTION lock;
    std::unique_ptr<UpdateState> updateState;
    std::wstring tempDir;  // the user's temporary folder, with a trailing "\"
    std::wstring resInfoVersion;
    std::vector<std::wstring> packageFolders;

    const std::wstring& CommandLine() const { return commandLine_; }
    // The local time this start began at.
    const std::tm& StartTime() const { return startTime_; }

private:
    void Queue(DownloadTask& task);
    DownloadTask MirroredTask(int tag, const std::wstring& savePath, const std::wstring& resourcePath) const;
    void LoadConfiguration(const std::tm& now);

    std::wstring commandLine_;
    std::tm startTime_;
    std::atomic<bool> shuttingDown_{false};
    std::vector<std::unique_ptr<CKVForm>> retiredForms_;
};

// The application object in charge: the process's own, or the one a test made last.
CGlobalModule& App();
bool HasApp();
