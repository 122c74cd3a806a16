// What the launcher's windows need from the application, in one small interface that the application
// implements: the settings, each other, and the few things a window starts. UI thread only.
#pragma once

#include <string>

#include "base/settings.h"

class CFormBack;
class CFormLogin;

class FormsHost {
public:
    virtual const LauncherSettings& Settings() const = 0;
    virtual CFormBack& Background() = 0;
    virtual CFormLogin& Login() = 0;
    // The page's game-login (`loadInfo` is its URL), or a repair (its link's URL, empty for the button);
    // both ignored while one runs.
    virtual void StartUpdate(bool debug, const std::wstring& loadInfo) = 0;
    virtual void Repair(const std::wstring& repairUrl) = 0;
    // The first shown page: once per start.
    virtual void StartVersionCheck() = 0;
    // The statistics: the first completed page, and a social-account login (`account` in the ANSI code page).
    virtual void ReportActive() = 0;
    virtual void ReportSocialLogin(const std::string& account, const std::wstring& serverId, const std::wstring& otype,
                                   int platformCode) = 0;

protected:
    ~FormsHost() = default;
};

// The host in charge: the application's, or the one a test made last.
FormsHost& Forms();
// Makes `host` the one in charge, until it hands back the previous one (its destructor's call).
FormsHost* SetFormsHost(FormsHost* host);

inline const LauncherSettings& Settings() { return Forms().Settings(); }
