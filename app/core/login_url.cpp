/*
 * Assembles the login page URL from the web host, a fixed base path, and a query carrying the
 * refer and uid, the launcher version, the install date, the run count and the current time.
 */
#include "app/core/login_url.h"

#include <cwchar>

#include "base/core/version.h"
#include "base/core/text.h"

std::wstring BuildLoginUrl(const LoginUrlInputs& in) {
    std::wstring url = L"http://" + in.webHost + L"/zu2/launcher?showlogintype=100&cid=102&scid=zu2_wdzc";

    // The first ten characters of the stored install time are its date; dropping the dashes turns
    // "YYYY-MM-DD hh:mm:ss" into "YYYYMMDD".
    std::wstring installDate = in.installTime.substr(0, 10);
    ReplaceAll(installDate, L"-", L"");
    const std::wstring now = FormatLocalTime(in.now, L"%Y%m%d%H%M%S");

    std::wstring query =
        FormatText(L"refer=%ls&uid=%ls&version=%d&installtime=%ls&runcount=%d&curtime=%ls&showlogintype=2",
                   in.refer.c_str(), in.uid.c_str(), kLauncherVersion, installDate.c_str(), in.runCount, now.c_str());
    // Only the first counted run carries the registration flag.
    if (in.runCount == 1) query += L"&regtimes=1";
    query += L"&pagetype=1";
    query += L"&thirdlogin=1";

    // The base always contains '?', so the query is joined with '&'.
    url += (url.find(L'?') == std::wstring::npos ? L"?" : L"&") + query;
    return url;
}
