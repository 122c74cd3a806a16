// The application object: it owns the parts of the launcher (its settings, its windows, the update
// session, the downloader, the statistics and the road to the UI thread) and is the host that the windows
// and the update road talk to.
#pragma once

#include <windows.h>

#include <atomic>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "base/settings.h"
#include "base/ui_tasks.h"
#include "forms/form_back.h"
#include "forms/form_game.h"
#include "forms/form_login.h"
#include "forms/form_third_login.h"
#include "forms/forms_host.h"
#include "net/http_downloader.h"
#include "telemetry/install_stats.h"
#include "update/update_host.h"
#include "update/update_session.h"

// What a start is given from outside; the defaults are this process's command line and clock.
struct ModuleSetup {
    std::wstring commandLine;
    std::tm now{};

    static ModuleSetup FromProcess();
};

class CGlobalModule : public FormsHost, public UpdateHost {
    // Keeps this object in charge until its last member (the forms' windows) is gone.
    struct Registration {
        explicit Registration(CGlobalModule* self);
        ~Registration();
        CGlobalModule* previous;
        FormsHost* previousHost;
    } registration_;

public:
    explicit CGlobalModule(const ModuleSetup& setup = ModuleSetup::FromProcess());
    CGlobalModule(const CGlobalModule&) = delete;
    CGlobalModule& operator=(const CGlobalModule&) = delete;
    virtual ~CGlobalModule();

    // Ends the process's work in the order its parts depend on each other: the road to the UI thread
    // closes, the download workers (and the unpacking they run) stop, then every window and browser
    // control goes, while COM is still up. Safe to call more than once; the destructor calls it too.
    void Shutdown();

    // A form whose window has gone, kept until the message loop is back at its top: its own code may
    // still be on the stack below the message that ended it (a message box's loop runs others).
    void Retire(std::unique_ptr<CKVForm> form);
    // Frees the retired forms; called by the message loop between messages.
    void FreeRetiredForms();

    // The message loop's filter: true when the foreground form consumed the message.
    virtual bool PreTranslateMessage(MSG& message);
    // Counts this start once (not for post-setup or show-desktop starts) and returns the count.
    int GetRunCount();

    // What the windows ask of the application.
    const LauncherSettings& Settings() const override { return settings; }
    CFormBack& Background() override { return formBack; }
    CFormLogin& Login() override { return formLogin; }
    void StartUpdate(bool debug, const std::wstring& loadInfo) override;
    void Repair(const std::wstring& repairUrl) override;
    void StartVersionCheck() override;
    void ReportActive() override;
    void ReportSocialLogin(const std::string& account, const std::wstring& serverId, const std::wstring& otype,
                           int platformCode) override;

    // What the update road asks of the application; its news are shown on the UI thread.
    void RunOnUi(std::function<void()> task) override;
    bool RunOnUiLater(unsigned milliseconds, std::function<void()> task) override;
    void Queue(DownloadTask& task) override;
    bool ShuttingDown() const override { return shuttingDown_; }
    void ShowUpdateProgress(float fraction, float rate) override;
    void ShowUpdateStatus(const std::wstring& text, float rate) override;
    void ShowUpdateMessage(const std::wstring& text, const std::wstring& caption) override;
    void ShowVersionLabel(const std::wstring& label) override;
    void ShowLauncherWindows(bool shown) override;
    // The game client is on its way: the launcher closes.
    void OnGameStarted() override;
    // A report mode's report has ended, or the upgrader has taken over: the launcher closes.
    void ExitLauncher() override;

    // Made first and closed first: every task of the workers for the UI thread goes through it.
    UiTasks ui;
    LauncherSettings settings;
    CFormBack formBack;
    CFormLogin formLogin;
    std::unique_ptr<CFormGame> formGame;
    std::unique_ptr<CFormThirdLogin> formThirdLogin;
    std::unique_ptr<HTTPDownloader> downloader;
    // Hears every download the application queues; tests may put their own in its place.
    DownloadCallback downloadCallback;
    InstallStats stats;
    std::unique_ptr<UpdateSession> update;

private:
    void LoadConfiguration(const std::tm& now);

    std::atomic<bool> shuttingDown_{false};
    std::vector<std::unique_ptr<CKVForm>> retiredForms_;
};

// The application object in charge: the process's own, or the one a test made last.
CGlobalModule& App();
bool HasApp();

// The application's download callback: the reports' ends close a report start; every other event goes
// to the update road.
int OnDownloadEvent(DownloadTask* task, int event, int a, int b);
