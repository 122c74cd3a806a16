#include "app/global_module.h"

#include "app/build_hosts.h"
#include "app/core/login_url.h"
#include "app/core/run_mode.h"
#include "app/folders.h"
#include "app/message_box.h"
#include "app/profile.h"
#include "update/update_driver.h"
#include "update/update_state.h"

namespace {

CGlobalModule* g_current = nullptr;

}  // namespace

CGlobalModule& App() { return *g_current; }

bool HasApp() { return g_current != nullptr; }

CGlobalModule::Registration::Registration(CGlobalModule* self) : previous(g_current) { g_current = self; }

CGlobalModule::Registration::~Registration() { g_current = previous; }

ModuleSetup ModuleSetup::FromProcess() {
    ModuleSetup setup;
    setup.commandLine = GetCommandLineW();
    const std::time_t now = std::time(nullptr);
    setup.now = *std::localtime(&now);
    return setup;
}

CGlobalModule::CGlobalModule(const ModuleSetup& setup)
    : registration_(this), commandLine_(setup.commandLine), startTime_(setup.now) {
    clientFolder = L"client/";
    releaseDir = clientFolder + L"zuRelease/";
    debugDir = clientFolder + L"zuDebug/";
    clientExe = L"zu.exe";
    LoadConfiguration(setup.now);
    updateState = std::make_unique<UpdateState>();
    tempDir = GetTempDir();
    downloader = std::make_unique<HTTPDownloader>(2);
    plainHttp = std::make_unique<PlainHttpGet>();
    downloadCallback = OnDownloadEvent;
    baseDir = GetModuleDir();
    gameDir = baseDir + clientFolder;
    InitializeCriticalSection(&lock);
}

CGlobalModule::~CGlobalModule() {
    Shutdown();
    DeleteCriticalSection(&lock);
}

void CGlobalModule::Shutdown() {
    shuttingDown_ = true;
    // Nothing the workers still post reaches a window from now on.
    ui.Close();
    // The workers first: they use the update state, the forms' windows and the folders.
    if (downloader) downloader->Stop();
    // Then every browser control, each in its form, before the caller ends COM.
    formThirdLogin.reset();
    formGame.reset();
    FreeRetiredForms();
    formLogin.view.ReleaseControl();
}

void CGlobalModule::Retire(std::unique_ptr<CKVForm> form) {
    if (form) retiredForms_.push_back(std::move(form));
}

void CGlobalModule::FreeRetiredForms() { retiredForms_.clear(); }

bool CGlobalModule::PreTranslateMessage(MSG& message) {
    // Only the form in the foreground filters; the background form never does.
    const HWND foreground = GetForegroundWindow();
    if (formThirdLogin && foreground == formThirdLogin->GetHwnd() && formThirdLogin->PreTranslate(message)) return true;
    const HWND login = formLogin.GetHwnd();
    if (login && IsWindowVisible(login) && login == foreground && formLogin.PreTranslate(message)) return true;
    return formGame && foreground == formGame->GetHwnd() && formGame->PreTranslate(message);
}

void CGlobalModule::LoadConfiguration(const std::tm& now) {
    runCount = 0;
    const std::wstring downloadHost = DownloadHost();
    versionCheckUrl =
        ReadIniString(L"Common", L"VersionCheck", L"http://" + downloadHost + L"/Kivo/dusk/official/app.ini");
    versionDownloadUrl =
        ReadIniString(L"Common", L"VersionDownLoad", L"http://" + downloadHost + L"/Kivo/dusk/official/Kivodusk.exe");
    refer = ReadIniString(L"Common", L"Refer", L"Reruzidu");
    uid = ReadIniString(L"Common", L"UID", L"dusk");
    topMost = ReadIniInt(L"Common", L"TopMost", 0);
    autoRun = ReadIniInt(L"Common", L"AutoRun", 0);
    // Nothing else names the game window's page: an operator points it elsewhere in the file.
    formLogin.gamePageUrl = ReadIniString(L"Common", L"GamePage", L"http://" + WebHost() + L"/zu2/game");

    LoginUrlInputs url;
    url.webHost = WebHost();
    url.refer = refer;
    url.uid = uid;
    url.installTime = ReadIniString(L"Install", L"InstallTime", L"");
    if (url.installTime.empty()) {
        url.installTime = FormatLocalTime(now, L"%Y-%m-%d %H:%M:%S");
        WriteIniString(L"Install", L"InstallTime", url.installTime);
    }
    url.runCount = GetRunCount();
    url.now = now;
    loginUrl = BuildLoginUrl(url);
}

int CGlobalModule::GetRunCount() {
    if (runCount != 0 || !CountsAsRun(commandLine_)) return runCount;
    runCount = ReadIniInt(L"Common", L"RunCount", 0) + 1;
    WriteIniString(L"Common", L"RunCount", std::to_wstring(runCount));
    return runCount;
}

void CGlobalModule::ShowUpdateProgress(float fraction, float rate) { formLogin.OnUpdateProgress(fraction, rate); }

void CGlobalModule::ShowUpdateStatus(const std::wstring& text, float rate) { formLogin.OnUpdateStatus(text, rate); }

void CGlobalModule::ShowUpdateMessage(const std::wstring& text, const std::wstring& caption) {
    // Owned by the login window, so that the box comes up above it even when it is top-most.
    const HWND login = formLogin.GetHwnd();
    ShowMessageBox(IsWindow(login) ? login : nullptr, text, caption, MB_OK);
}

void CGlobalModule::OnGameStarted() { ExitLauncher(); }

void CGlobalModule::ExitLauncher() {
    if (IsWindow(formLogin.GetHwnd())) formLogin.Close();
}
