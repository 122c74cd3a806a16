/*
 * Checks once per process for a newer launcher and hands over to an upgrader. `StartVersionCheck`
 * queues the version ini, and `CheckVersion` reads it. On the UI thread it then records the newest
 * version and, when an upgrade applies, tells the player, hides the windows and queues the
 * upgrader's download. `RunUpgrader` starts the upgrader on the UI thread, records the version
 * handed over to and exits the launcher; `UpgradeFailed` brings the windows back with the message.
 */
#include "update/version_check.h"

#include <windows.h>
#include <shellapi.h>

#include "base/core/version.h"
#include "base/core/text.h"
#include "base/folders.h"
#include "base/log.h"
#include "update/update_requests.h"
#include "update/update_session.h"
#include "base/profile.h"
#include "base/unique_handle.h"
#include "update/core/version_rules.h"
#include "net/download_tags.h"
#include "update/update_ui.h"

namespace {

bool IsElevated() {
    UniqueKernelHandle token;
    // A token that cannot be opened counts as not elevated, so the shell route below asks for
    // elevation.
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return false;
    TOKEN_ELEVATION elevation = {};
    DWORD size = sizeof elevation;
    return GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size) &&
           elevation.TokenIsElevated != 0;
}

bool StartElevated(const std::wstring& upgraderPath) {
    if (IsElevated()) {
        // CreateProcessW may write into its command line, so it takes a modifiable string, not a
        // literal.
        std::wstring commandLine = L" /S /KVUPGRADE";
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
        PROCESS_INFORMATION process = {};
        if (!CreateProcessW(upgraderPath.c_str(), &commandLine[0], nullptr, nullptr, FALSE,
                            CREATE_NEW_PROCESS_GROUP | NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup, &process))
            return false;
        const UniqueKernelHandle thread(process.hThread), started(process.hProcess);  // nothing waits for the upgrader
        return true;
    }
    SHELLEXECUTEINFOW execute = {};
    execute.cbSize = sizeof execute;
    // The "runas" verb asks the shell to start the upgrader elevated, which may show the consent
    // prompt.
    execute.lpVerb = L"runas";
    execute.lpFile = upgraderPath.c_str();
    execute.lpParameters = L"/S /KVUPGRADE";
    execute.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&execute) != FALSE;
}

}  // namespace

void StartVersionCheck() {
    UpdateSession& session = Session();
    if (session.versionCheckStarted) return;
    session.versionCheckStarted = true;
    // With `true` the file takes the URL's last segment as its name inside the upgrade folder.
    DownloadUrl(DT_VERSION_INI, session.config.versionCheckUrl, GetUpgradeDir(), true);
}

namespace {

// The player is told, the windows make way for the upgrader, and it is fetched.
void OfferUpgrade(const std::wstring& version) {
    UpdateHost& host = Session().host;
    host.ShowUpdateMessage(FormatText(L"检测到最新版本[%ls]，确认更新！", version.c_str()), L"升级提醒");
    host.ShowLauncherWindows(false);
    DownloadUrl(DT_UPGRADER, Session().config.versionDownloadUrl, GetUpgraderPath(), false);
}

// On the UI thread, where COM is up for the shell.
void HandOver(const std::wstring& upgraderPath) {
    if (!StartElevated(upgraderPath))
        return UpgradeFailed(Fail(L"启动升级程序失败，请稍后重试！", L"升级提醒", GetLastError()));
    Log(L"upgrade: the upgrader started for " + Session().newestVersion);
    // Once stored, this version fails the `VersionNumber(last) < newest` test, so a later start
    // does not offer it again.
    WriteIniString(L"version", L"lastUpgradeVer", Session().newestVersion, GetLastUpgradeIniPath());
    Session().host.ExitLauncher();
}

}  // namespace

void CheckVersion(const std::wstring& versionIniPath) {
    const std::wstring current = ReadIniString(L"version", L"currentversion", L"", versionIniPath);
    const std::wstring range = ReadIniString(L"version", L"upgraderange", L"", versionIniPath);
    const std::wstring last = ReadIniString(L"version", L"lastUpgradeVer", L"", GetLastUpgradeIniPath());
    const int newest = VersionNumber(current);
    // An upgrade is offered only when the published version is newer than this launcher and than
    // the last one handed over to, and this launcher is in the published range; e.g. launcher 5,
    // last 6, newest 6: no offer.
    const bool offered =
        newest > kLauncherVersion && VersionNumber(last) < newest && InUpgradeRange(range, kLauncherVersion);
    Log(L"version check: newest " + current + (offered ? L", upgrade offered" : L", no upgrade"));
    OnUiThread([current, offered] {
        Session().newestVersion = current;
        if (offered) OfferUpgrade(current);
    });
}

void UpgradeFailed(const Failure& failure) {
    LogFailure(failure);
    // The windows were hidden for the hand-over: without it the player must see the launcher again.
    OnUiThread([failure] {
        Session().host.ShowLauncherWindows(true);
        Session().host.ShowUpdateMessage(failure.what, failure.caption);
    });
}

void RunUpgrader(const std::wstring& upgraderPath) {
    OnUiThread([upgraderPath] { HandOver(upgraderPath); });
}
