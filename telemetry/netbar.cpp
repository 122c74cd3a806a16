#include "telemetry/netbar.h"

#include <windows.h>
#include <tlhelp32.h>

#include <cwchar>

#include "base/unique_handle.h"

namespace {

enum class ProbeKind { Registry, Process };

struct Probe {
    ProbeKind kind;
    const wchar_t* name;
    const wchar_t* alternative;  // tried when `name` is not found; may be null
    int code;
};

// The first hit wins, so the order is part of the result. Names go to the system as written, on
// purpose: two rows repeat a key that an earlier row has tried, and the registry refuses sub-keys with a
// leading backslash as bad path names, so those probes never hit; the reported codes stay comparable.
constexpr Probe kProbes[] = {
    {ProbeKind::Registry, L"SOFTWARE\\Hintsoft\\PubwinClient", nullptr, 0},
    {ProbeKind::Registry, L"SOFTWARE\\Hintsoft\\pubwin", nullptr, 0},
    {ProbeKind::Registry, L"SOFTWARE\\Sicent\\wx2004Clt", nullptr, 1},
    {ProbeKind::Registry, L"SOFTWARE\\MpSoft\\smenu", nullptr, 2},
    {ProbeKind::Registry, L"SOFTWARE\\Microsoft\\jingzu", nullptr, 4},
    {ProbeKind::Registry, L"SOFTWARE\\iCafe8", nullptr, 6},
    {ProbeKind::Registry, L"SOFTWARE\\Goyoo\\i8desk", nullptr, 7},
    {ProbeKind::Registry, L"SOFTWARE\\Hintsoft1\\XunShanPro", nullptr, 8},
    {ProbeKind::Registry, L"SOFTWARE\\SyncExpertNetBar", nullptr, 9},
    {ProbeKind::Registry, L"SOFTWARE\\EYOOCLIENTSTATUS", nullptr, 11},
    {ProbeKind::Registry, L"SOFTWARE\\Richtech", nullptr, 12},
    {ProbeKind::Registry, L"SOFTWARE\\杭州顺网信息技术有限公司\\网维大师蝌蚪娱乐平台", L"SOFTWARE\\iCafe8", 14},
    {ProbeKind::Registry, L"SOFTWARE\\Sicent\\wx2004Clt", L"SOFTWARE\\Sicent\\WxAdv", 15},
    {ProbeKind::Registry, L"SOFTWARE\\Grabsun\\Netsense", nullptr, 16},
    {ProbeKind::Process, L"娱乐中心.exe", nullptr, 17},
    {ProbeKind::Process, L"网吧游戏外挂总管管理器.exe", nullptr, 19},
    {ProbeKind::Process, L"QQmenu.exe", L"Txwu.exe", 20},
    {ProbeKind::Process, L"网吧游戏管理专家2006.exe", nullptr, 21},
    {ProbeKind::Process, L"connetbar.exe", nullptr, 22},
    {ProbeKind::Registry, L"SOFTWARE\\MpSoft\\scon", nullptr, 24},
    {ProbeKind::Process, L"wbc.exe", nullptr, 26},
    {ProbeKind::Process, L"sunflowerTools.exe", nullptr, 27},
    {ProbeKind::Registry, L"SOFTWARE\\MpSoft\\VOD", nullptr, 30},
    {ProbeKind::Process, L"LBSserver.exe", nullptr, 31},
    {ProbeKind::Registry, L"\\QvodNetBar\\install", nullptr, 32},
    {ProbeKind::Process, L"TLnbLdr.exe", nullptr, 33},
    {ProbeKind::Process, L"DeepinStatus.exe", nullptr, 35},
    {ProbeKind::Registry, L"\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\网升游戏更新客户端", nullptr,
     36},
    {ProbeKind::Registry, L"\\SOFTWARE\\qingmuwangguan.com", nullptr, 37},
};

bool Finds(ProbeKind kind, const wchar_t* name) {
    return kind == ProbeKind::Registry ? RegistryKeyExists(name) : ProcessRunning(name);
}

}  // namespace

int DetectNetbar() {
    for (const Probe& probe : kProbes) {
        if (Finds(probe.kind, probe.name) || (probe.alternative && Finds(probe.kind, probe.alternative)))
            return probe.code;
    }
    return -1;
}

bool RegistryKeyExists(const wchar_t* subKey) {
    // Café products are 32-bit programs: a 64-bit build would otherwise look in the other view.
    UniqueRegKey key;
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, key.put()) ==
           ERROR_SUCCESS;
}

bool ProcessRunning(const wchar_t* exeName) {
    // Toolhelp reports failure as INVALID_HANDLE_VALUE, not null.
    UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return false;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
        if (std::wcscmp(entry.szExeFile, exeName) == 0) return true;
    }
    return false;
}
