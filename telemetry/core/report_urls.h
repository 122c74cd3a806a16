// The statistics service's request URLs, built from the values a report carries. Each value goes into
// the query percent-encoded as UTF-8 (EncodeQueryValue), so whatever it holds stays one value.
#pragma once

#include <string>

// What the counting page hears about this installation.
struct CountingReport {
    int ext1 = 0;            // which event: install 2 or 3, active 4 or 5, uninstall 6
    std::wstring refer;
    std::wstring uid;
    std::wstring guid;       // the installation's GUID, 32 upper-case hexadecimal digits
    std::wstring machineId;  // 32 lower-case hexadecimal digits
    bool netbar = false;
};

std::wstring CountingUrl(const std::wstring& statsHost, const CountingReport& report);
// The counting URL with the uninstall's extras: whether it happens on the install day, and that day.
std::wstring UninstallUrl(const std::wstring& statsHost, const CountingReport& report, const std::wstring& installTime,
                          const std::wstring& today);

struct SocialLoginReport {
    std::wstring account;
    std::wstring serverId;
    std::wstring refer;
    std::wstring uid;
    std::wstring platform;
    int platformCode = 0;
};

std::wstring PixelUrl(const std::wstring& pixelHost, const SocialLoginReport& report);

// 11 "qq", 12 "weibo", 13 "wechat"; 0 for any other platform name.
int PlatformCode(const std::wstring& platform);
// 1 when the install time holds `today` ("%Y-%m-%d"), else 2.
int UninstallPosition(const std::wstring& installTime, const std::wstring& today);
// The first ten characters of the install time without its dashes: the install day as YYYYMMDD.
std::wstring InstallDay(const std::wstring& installTime);
