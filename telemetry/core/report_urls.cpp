/*
 * Builds the query URLs of the counting, uninstall and social-login pixel reports from report
 * structs and fixed identifiers. Text from the reports is encoded through Value, and numbers are
 * written as plain decimals. The uninstall URL is the counting URL followed by a position and an
 * install day, both derived from the install time string and today's string.
 */
#include "telemetry/core/report_urls.h"

#include <algorithm>

#include "base/core/text.h"
#include "base/core/version.h"

namespace {

constexpr wchar_t kGameId[] = L"577";
constexpr wchar_t kChannel[] = L"wd";

std::wstring Number(int value) { return std::to_wstring(value); }

// Every value from outside (configuration, command line, page, device) goes in encoded: an "&" or "#"
// in it must not change the request.
std::wstring Value(const std::wstring& text) { return EncodeQueryValue(text); }

}  // namespace

std::wstring CountingUrl(const std::wstring& statsHost, const CountingReport& r) {
    // `netbar` true gives ext_6=1 and false gives 2. The launcher version goes in as browser_type.
    return L"http://" + statsHost + L"/controller/istat.controller.php?item=5270kqm3x8&platform=Marlo&game_id=" +
           kGameId + L"&ext_1=" + Number(r.ext1) + L"&ext_2=" + Value(r.refer) + L"&ext_3=" + Value(r.uid) +
           L"&ext_4=" + Value(r.guid) + L"&ext_5=" + Value(r.machineId) + L"&ext_6=" + Number(r.netbar ? 1 : 2) +
           L"&browser_type=" + Number(kLauncherVersion);
}

std::wstring UninstallUrl(const std::wstring& statsHost, const CountingReport& report, const std::wstring& installTime,
                          const std::wstring& today) {
    return CountingUrl(statsHost, report) + L"&position=" + Number(UninstallPosition(installTime, today)) +
           L"&ext_7=" + Value(InstallDay(installTime));
}

std::wstring PixelUrl(const std::wstring& pixelHost, const SocialLoginReport& r) {
    // e4, e5 and e6 all carry the same channel constant.
    return L"http://" + pixelHost + L"/ps.gif?id=38&la=" + Value(r.account) + L"&gid=" + kGameId + L"&sid=" +
           Value(r.serverId) + L"&e1=" + Value(r.refer) + L"&e2=" + Value(r.uid) + L"&e3=" +
           Number(kLauncherVersion) + L"&e4=" + kChannel + L"&e5=" + kChannel + L"&e6=" + kChannel + L"&e7=" +
           Value(r.platform) + L"&e8=" + Number(r.platformCode);
}

int PlatformCode(const std::wstring& platform) {
    // A name that matches none of the three, the empty one included, gives 0.
    if (platform == L"qq") return 11;
    if (platform == L"weibo") return 12;
    if (platform == L"wechat") return 13;
    return 0;
}

int UninstallPosition(const std::wstring& installTime, const std::wstring& today) {
    // 1 only when `today` is non-empty and occurs inside `installTime`; otherwise 2.
    return !today.empty() && installTime.find(today) != std::wstring::npos ? 1 : 2;
}

std::wstring InstallDay(const std::wstring& installTime) {
    // Takes the first ten characters and removes the dashes, so "YYYY-MM-DD..." gives "YYYYMMDD";
    // a shorter string is taken whole.
    std::wstring day = installTime.substr(0, 10);
    day.erase(std::remove(day.begin(), day.end(), L'-'), day.end());
    return day;
}
