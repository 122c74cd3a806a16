#include "update/game_client.h"

#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cwchar>

#include "base/build_hosts.h"
#include "base/core/text.h"
#include "base/log.h"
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

// The pay URL, or empty when the token service cannot be asked: the client then starts without it, and
// only the log hears of it. The plain GET raises its error; here it becomes the road's.
std::string FetchPayUrl(const std::wstring& serverId) {
    PlainHttpGet& http = Session().plainHttp;
    try {
        std::string payUrl = http.Get(NarrowAcp(PayTokenUrl(WebHost(), serverId)), "");
        // The answer carries the player's token: its length is all the log keeps.
        Log(L"pay link: " + std::to_wstring(payUrl.size()) + L" bytes");
        return payUrl;
    } catch (HttpInterfaceError error) {
        LogFailure(Fail(FormatText(L"no pay link: HttpInterfaceError %d", static_cast<int>(error)), L"",
                        http.LastSystemError()));
        return std::string();
    }
}

}  // namespace

void LaunchGame() {
    UpdateSession& session = Session();
    session.steps.Begin(UpdateStep::ClientStart);
    OnUiThread([] { Session().host.ShowUpdateProgress(1.0f, 0.0f); });
    const std::wstring exePath = session.clientDir + session.clientExe;
    // The pay link is asked for here, on the worker: its request may take a while.
    const std::string payUrl = FetchPayUrl(GetQueryValue(session.loadInfo, L"server_id"));
    const std::wstring resTag = ResourceTag(session.resInfoVersion), loadInfo = session.loadInfo;
    // The shell starts the client on the UI thread, where COM is up.
    OnUiThread([exePath, resTag, loadInfo, payUrl] {
        StartClient(exePath, resTag, loadInfo, payUrl);
        Session().steps.End(UpdateStep::ClientStart);
        Session().steps.End(UpdateStep::Whole);
        Session().host.OnGameStarted();
    });
}

void StartClient(const std::wstring& exePath, const std::wstring& resTag, const std::wstring& loadInfo,
                 const std::string& payUrlNarrow) {
    std::wstring payUrl;
    FromCodePage(payUrlNarrow.data(), payUrlNarrow.size(), CP_ACP, 0, payUrl);
    const std::wstring parameters = ClientParameters(resTag, loadInfo, payUrl.c_str());
    // The parameters carry the player's login data: the log keeps the program alone.
    for (const wchar_t* verb : {L"open", L"cmd"}) {
        const INT_PTR result = reinterpret_cast<INT_PTR>(
            ShellExecuteW(nullptr, verb, exePath.c_str(), parameters.c_str(), nullptr, SW_SHOW));
        if (result > 32) return Log(L"client started (" + std::wstring(verb) + L"): " + exePath);
        LogFailure(Fail(L"client not started (" + std::wstring(verb) + L"): " + exePath, L"", GetLastError()));
    }
}

bool IsGameRunning() {
    UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));  // INVALID_HANDLE_VALUE on failure
    if (!snapshot) {
        ReportFailure(Fail(L"获取进程列表失败！", L"Warning", GetLastError()));
        return false;
    }
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    if (!Process32FirstW(snapshot.get(), &entry)) {
        ReportFailure(Fail(L"获取进程失败！", L"Warning", GetLastError()));
        return false;
    }
    while (Process32NextW(snapshot.get(), &entry))
        if (std::wcscmp(entry.szExeFile, L"zu.exe") == 0) return true;
    return false;
}
