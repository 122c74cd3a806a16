#include "telemetry/core/report_urls.h"

#include <algorithm>

namespace {

constexpr wchar_t kGameId[] = L"577";
constexpr int kLauncherVersion = 3000;
constexpr wchar_t kChannel[] = L"wd";

std::wstring Number(int value) { return std::to_wstring(value); }

}  // namespace

std::wstring CountingUrl(const std::wstring& statsHost, const CountingReport& r) {
    return L"http://" + statsHost + L"/controller/istat.controller.php?item=5270kqm3x8&platform=Marlo&game_id=" +
           kGameId + L"&ext_1=" + Number(r.ext1) + L"&ext_2=" + r.refer + L"&ext_3=" + r.uid + L"&ext_4=" + r.guid +
           L"&ext_5=" + r.machineId + L"&ext_6=" + Number(r.netbar ? 1 : 2) + L"&browser_type=" +
           Number(kLauncherVersion);
}

std::wstring UninstallUrl(const std::wstring& statsHost, const CountingReport& report, const std::wstring& installTime,
                          const std::wstring& today) {
    return CountingUrl(statsHost, report) + L"&position=" + Number(UninstallPosition(installTime, today)) +
           L"&ext_7=" + InstallDay(installTime);
}

std::wstring PixelUrl(const std::wstring& pixelHost, const SocialLoginReport& r) {
    return L"http://" + pixelHost + L"/ps.gif?id=38&la=" + r.account + L"&gid=" + kGameId + L"&sid=" + r.serverId +
           L"&e1=" + r.refer + L"&e2=" + r.uid + L"&e3=" + Number(kLauncherVersion) + L"&e4=" + kChannel +
           L"&e5=" + kChannel + L"&e6=" + kChannel + L"&e7=" + r.platform + L"&e8=" + Number(r.platformCode);
}

int PlatformCode(const std::wstring& platform) {
    if (platform == L"qq") return 11;
    if (platform == L"weibo") return 12;
    if (platform == L"wechat") return 13;
    return 0;
}

int UninstallPosition(const std::wstring& installTime, const std::wstring& today) {
    return !today.empty() && installTime.find(today) != std::wstring::npos ? 1 : 2;
}

std::wstring InstallDay(const std::wstring& installTime) {
    std::wstring day = installTime.substr(0, 10);
    day.erase(std::remove(day.begin(), day.end(), L'-'), day.end());
    return day;
}
