/*
 * Starts the game client. LaunchGame tells the login window the update is complete and asks the
 * platform's token service for a pay URL. It then hands the resource tag, the load information and
 * that URL to StartClient, which builds the command-line parameters, and finally tells the login
 * window the game has started. IsGameRunning walks the process list looking for the client's
 * executable name.
 */
#include "app/game_launch.h"

#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cwchar>
#include <vector>

#include "app/build_hosts.h"
#include "app/core/text.h"
#include "app/global_module.h"
#include "app/message_box.h"
#include "app/messages.h"
#include "app/strings.h"
#include "app/unique_handle.h"
#include "update/core/version_rules.h"

namespace {

std::string NarrowAcp(const std::wstring& text) {
    std::string narrow;
    ToCodePage(text, CP_ACP, 0, narrow);
    return narrow;
}

// The pay URL, or empty when the token service cannot be asked: the client then starts without it.
std::string FetchPayUrl(const std::wstring& serverId) {
    try {
        // The token URL is narrowed to the ANSI code page before the request is sent.
        return App().plainHttp->Get(NarrowAcp(PayTokenUrl(WebHost(), serverId)), "");
    } catch (HttpInterfaceError) {
        return std::string();
    }
}

}  // namespace

void LaunchGame() {
    CGlobalModule& app = App();
    const HWND login = app.formLogin.GetHwnd();
    // Reports full progress (1.0) with a zero rate before the token request, which may take a
    // while.
    PostMessageW(login, UM_UPDATE_PROGRESS, FloatBits(1.0f), FloatBits(0.0f));
    const std::wstring exePath = app.clientDir + app.clientExe;
    const std::string payUrl = FetchPayUrl(GetQueryValue(app.loadInfo, L"server_id"));
    StartClient(exePath, ResourceTag(app.resInfoVersion), app.loadInfo, payUrl);
    PostMessageW(login, UM_GAME_STARTED, 0, 0);
}

void StartClient(const std::wstring& exePath, const std::wstring& resTag, const std::wstring& loadInfo,
                 const std::string& payUrlNarrow) {
    // One wide slot per byte plus a terminator is enough, since each ANSI byte yields at most one
    // wide character.
    std::vector<wchar_t> payUrl(payUrlNarrow.size() + 1, L'\0');
    const int converted = MultiByteToWideChar(CP_ACP, 0, payUrlNarrow.data(), static_cast<int>(payUrlNarrow.size()),
                                              payUrl.data(), static_cast<int>(payUrl.size()));
    // A failed conversion returns 0, which leaves an empty URL.
    payUrl[converted > 0 ? converted : 0] = L'\0';
    const std::wstring parameters = ClientParameters(resTag, loadInfo, payUrl.data());
    HINSTANCE result = ShellExecuteW(nullptr, L"open", exePath.c_str(), parameters.c_str(), nullptr, SW_SHOW);
    // ShellExecuteW reports failure with a value of 32 or less; the launch is then tried once more
    // with the "cmd" verb.
    if (reinterpret_cast<INT_PTR>(result) <= 32)
        ShellExecuteW(nullptr, L"cmd", exePath.c_str(), parameters.c_str(), nullptr, SW_SHOW);
}

bool IsGameRunning() {
    UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));  // INVALID_HANDLE_VALUE on failure
    if (!snapshot) {
        ShowMessageBox(nullptr, L"获取进程列表失败！", L"Warning", MB_OK);
        return false;
    }
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    if (!Process32FirstW(snapshot.get(), &entry)) {
        ShowMessageBox(nullptr, L"获取进程失败！", L"Warning", MB_OK);
        return false;
    }
    // The match on the executable name is exact and case-sensitive.
    while (Process32NextW(snapshot.get(), &entry))
        if (std::wcscmp(entry.szExeFile, L"zu.exe") == 0) return true;
    return false;
}
