#include "update/game_client.h"

#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cwchar>

#include "base/build_hosts.h"
#include "base/core/text.h"
#include "base/strings.h"
#include "base/unique_handle.h"
#include "update/core/version_rules.h"
#include "update/update_session.h"
#include "update/update_ui.h"

namespace {

std::string NarrowAcp(const std::wstring& text) {
    std::string narrow;
    ToCodePage(text, CP_ACP, 0, narrow);
    return narrow;
}

// The pay URL, or empty when the token service cannot be asked: the client then starts without it.
std::string FetchPayUrl(const std::wstring& serverId) {
    try {
        return Session().plainHttp.Get(NarrowAcp(PayTokenUrl(WebHost(), serverId)), "");
    } catch (HttpInterfaceError) {
        return std::string();
    }
}

}  // namespace

void LaunchGame() {
    UpdateSession& session = Session();
    OnUiThread([] { Session().host.ShowUpdateProgress(1.0f, 0.0f); });
    const std::wstring exePath = session.clientDir + session.clientExe;
    // The pay link is asked for here, on the worker: its request may take a while.
    const std::string payUrl = FetchPayUrl(GetQueryValue(session.loadInfo, L"server_id"));
    const std::wstring resTag = ResourceTag(session.resInfoVersion), loadInfo = session.loadInfo;
    // The shell starts the client on the UI thread, where COM is up.
    OnUiThread([exePath, resTag, loadInfo, payUrl] {
        StartClient(exePath, resTag, loadInfo, payUrl);
        Session().host.OnGameStarted();
    });
}

void StartClient(const std::wstring& exePath, const std::wstring& resTag, const std::wstring& loadInfo,
                 const std::string& payUrlNarrow) {
    std::wstring payUrl;
    FromCodePage(payUrlNarrow.data(), payUrlNarrow.size(), CP_ACP, 0, payUrl);
    const std::wstring parameters = ClientParameters(resTag, loadInfo, payUrl.c_str());
    HINSTANCE result = ShellExecuteW(nullptr, L"open", exePath.c_str(), parameters.c_str(), nullptr, SW_SHOW);
    if (reinterpret_cast<INT_PTR>(result) <= 32)
        ShellExecuteW(nullptr, L"cmd", exePath.c_str(), parameters.c_str(), nullptr, SW_SHOW);
}

bool IsGameRunning() {
    UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));  // INVALID_HANDLE_VALUE on failure
    if (!snapshot) {
        ReportMessage(L"获取进程列表失败！", L"Warning");
        return false;
    }
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    if (!Process32FirstW(snapshot.get(), &entry)) {
        ReportMessage(L"获取进程失败！", L"Warning");
        return false;
    }
    while (Process32NextW(snapshot.get(), &entry))
        if (std::wcscmp(entry.szExeFile, L"zu.exe") == 0) return true;
    return false;
}
