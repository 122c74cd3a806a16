/*
 * Implements the application object. Its registration member makes it the current object for App()
 * and the forms host while it lives, and restores the previous ones when it dies, so tests can
 * stack instances. Construction reads the configuration and builds the login URL, then creates the
 * downloader, the update session and the statistics, all of which call back into this object.
 * Shutdown tears these down in dependency order and also runs from the destructor. The remaining
 * methods pass requests between the windows, the update code and the statistics, and hand update
 * news to the login form.
 */
#include "app/global_module.h"

#include "app/core/login_url.h"
#include "app/core/run_mode.h"
#include "base/build_hosts.h"
#include "base/core/text.h"
#include "base/folders.h"
#include "base/message_box.h"
#include "base/profile.h"
#include "update/update_driver.h"
#include "update/update_requests.h"
#include "update/version_check.h"

namespace {

CGlobalModule* g_current = nullptr;

}  // namespace

// Valid only while an instance is registered; code that may run outside one checks HasApp first.
CGlobalModule& App() { return *g_current; }

bool HasApp() { return g_current != nullptr; }

CGlobalModule::Registration::Registration(CGlobalModule* self)
    : previous(g_current), previousHost(SetFormsHost(self)) {
    g_current = self;
}

CGlobalModule::Registration::~Registration() {
    g_current = previous;
    SetFormsHost(previousHost);
}

ModuleSetup ModuleSetup::FromProcess() {
    ModuleSetup setup;
    setup.commandLine = GetCommandLineW();
    const std::time_t now = std::time(nullptr);
    setup.now = *std::localtime(&now);
    return setup;
}

// registration_ is the first member, so it is built first, and App() already names this object
// while the other members and the configuration load.
CGlobalModule::CGlobalModule(const ModuleSetup& setup) : registration_(this) {
    settings.commandLine = setup.commandLine;
    settings.startTime = setup.now;
    settings.baseDir = GetModuleDir();
    LoadConfiguration(setup.now);
    downloader = std::make_unique<HTTPDownloader>(2);
    // Set before any download is queued, since Queue copies it into every task.
    downloadCallback = OnDownloadEvent;
    update = std::make_unique<UpdateSession>(
        *this, UpdateConfig{settings.baseDir, settings.versionCheckUrl, settings.versionDownloadUrl, OperatorPublicKey()});
    // The statistics get the identity, command line and start time, and send their reports through
    // DownloadToTemp.
    stats.Setup({settings.refer, settings.uid, settings.commandLine, settings.startTime,
                 [](const std::wstring& url, int tag, const wchar_t* fileName) {
                     DownloadToTemp(url, tag, fileName, {});
                 }});
}

CGlobalModule::~CGlobalModule() { Shutdown(); }

void CGlobalModule::Shutdown() {
    // Set first, so ShuttingDown() is true for worker code before anything is torn down.
    shuttingDown_ = true;
    // Nothing the workers still post reaches a window from now on.
    ui.Close();
    // A repair's check queues downloads: it ends before the workers do.
    if (update) update->JoinWork();
    // The workers first: they use the update session, the forms' windows and the folders.
    if (downloader) downloader->Stop();
    // Then every browser control, each in its form, before the caller ends COM.
    formThirdLogin.reset();
    formGame.reset();
    // Retired forms are freed here as well, so none of their browser controls outlives this call.
    FreeRetiredForms();
    // formLogin is a member rather than a pointer, so only its browser control is released here;
    // the object itself goes with this one.
    formLogin.view.ReleaseControl();
}

void CGlobalModule::Retire(std::unique_ptr<CKVForm> form) {
    // An empty pointer is ignored, so moving out a form that was never made adds nothing.
    if (form) retiredForms_.push_back(std::move(form));
}

void CGlobalModule::FreeRetiredForms() { retiredForms_.clear(); }

bool CGlobalModule::PreTranslateMessage(MSG& message) {
    // Only the form in the foreground filters; the background form never does.
    const HWND foreground = GetForegroundWindow();
    // The third-party login form is checked first, then login, then game; only the one matching
    // the foreground window can filter.
    if (formThirdLogin && foreground == formThirdLogin->GetHwnd() && formThirdLogin->PreTranslate(message)) return true;
    const HWND login = formLogin.GetHwnd();
    // The login form must also be visible, because it stays hidden while the game window is up.
    if (login && IsWindowVisible(login) && login == foreground && formLogin.PreTranslate(message)) return true;
    return formGame && foreground == formGame->GetHwnd() && formGame->PreTranslate(message);
}

void CGlobalModule::LoadConfiguration(const std::tm& now) {
    const std::wstring downloadHost = DownloadHost();
    settings.versionCheckUrl =
        ReadIniString(L"Common", L"VersionCheck", L"http://" + downloadHost + L"/Kivo/dusk/official/app.ini");
    settings.versionDownloadUrl =
        ReadIniString(L"Common", L"VersionDownLoad", L"http://" + downloadHost + L"/Kivo/dusk/official/Kivodusk.exe");
    settings.refer = ReadIniString(L"Common", L"Refer", L"Reruzidu");
    settings.uid = ReadIniString(L"Common", L"UID", L"dusk");
    settings.topMost = ReadIniInt(L"Common", L"TopMost", 0);
    settings.autoRun = ReadIniInt(L"Common", L"AutoRun", 0);
    // Nothing else names the game window's page: an operator points it elsewhere in the file.
    settings.gamePageUrl = ReadIniString(L"Common", L"GamePage", L"http://" + WebHost() + L"/zu2/game");
    formLogin.gamePageUrl = settings.gamePageUrl;

    LoginUrlInputs url;
    url.webHost = WebHost();
    url.refer = settings.refer;
    url.uid = settings.uid;
    url.installTime = ReadIniString(L"Install", L"InstallTime", L"");
    // The first start stores its own time as the install time, so later starts report the same
    // install date.
    if (url.installTime.empty()) {
        url.installTime = FormatLocalTime(now, L"%Y-%m-%d %H:%M:%S");
        WriteIniString(L"Install", L"InstallTime", url.installTime);
    }
    // Counted here, during construction, so the stored count rises once per counted start.
    url.runCount = GetRunCount();
    url.now = now;
    settings.loginUrl = BuildLoginUrl(url);
}

int CGlobalModule::GetRunCount() {
    // A nonzero cached count means this start was already counted, and starts that do not count
    // return 0; if RunCount holds 4, a counted start stores and returns 5, and later calls return
    // 5 without reading the file.
    if (settings.runCount != 0 || !CountsAsRun(settings.commandLine)) return settings.runCount;
    settings.runCount = ReadIniInt(L"Common", L"RunCount", 0) + 1;
    WriteIniString(L"Common", L"RunCount", std::to_wstring(settings.runCount));
    return settings.runCount;
}

void CGlobalModule::StartUpdate(bool debug, const std::wstring& loadInfo) { StartResourceUpdate(debug, loadInfo); }

void CGlobalModule::Repair(const std::wstring& repairUrl) { RepairGame(repairUrl); }

void CGlobalModule::StartVersionCheck() { ::StartVersionCheck(); }

void CGlobalModule::ReportActive() { stats.ReportActive(); }

void CGlobalModule::ReportSocialLogin(const std::string& account, const std::wstring& serverId,
                                      const std::wstring& otype, int platformCode) {
    stats.ReportThirdInstall(account, serverId, otype, platformCode);
}

void CGlobalModule::RunOnUi(std::function<void()> task) { ui.Run(std::move(task)); }
bool CGlobalModule::RunOnUiLater(unsigned milliseconds, std::function<void()> task) {
    return ui.RunLater(milliseconds, std::move(task));
}

void CGlobalModule::ShowUpdateProgress(float fraction, float rate) { formLogin.OnUpdateProgress(fraction, rate); }

void CGlobalModule::ShowUpdateStatus(const std::wstring& text, float rate) { formLogin.OnUpdateStatus(text, rate); }

void CGlobalModule::ShowUpdateMessage(const std::wstring& text, const std::wstring& caption) {
    // Owned by the login window, so that the box comes up above it even when it is top-most.
    const HWND login = formLogin.GetHwnd();
    // When the login window is gone or was never made, the box has no owner.
    ShowMessageBox(IsWindow(login) ? login : nullptr, text, caption, MB_OK);
}

void CGlobalModule::ShowVersionLabel(const std::wstring& label) { formLogin.SetVersionText(label); }

void CGlobalModule::ShowLauncherWindows(bool shown) {
    // SW_SHOWNA shows both windows without activating them.
    ShowWindow(formBack.GetHwnd(), shown ? SW_SHOWNA : SW_HIDE);
    ShowWindow(formLogin.GetHwnd(), shown ? SW_SHOWNA : SW_HIDE);
}

void CGlobalModule::OnGameStarted() { ExitLauncher(); }

void CGlobalModule::ExitLauncher() {
    // Once the login window is gone, further calls do nothing.
    if (IsWindow(formLogin.GetHwnd())) formLogin.Close();
}
