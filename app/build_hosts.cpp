/*
 * Resolves each launcher host to its test override when one is set, and to the built-in host from
 * the build configuration otherwise. All three overrides live in one function-local static that
 * OverrideHostsForTesting replaces as a whole.
 */
#include "app/build_hosts.h"

#include "kf_build_config.h"

namespace {

struct Hosts {
    std::wstring download, web, portal;
};

Hosts& Overrides() {
    static Hosts hosts;
    return hosts;
}

}  // namespace

std::wstring DownloadHost() { return Overrides().download.empty() ? KF_DOWNLOAD_HOST : Overrides().download; }

std::wstring WebHost() { return Overrides().web.empty() ? KF_WEB_HOST : Overrides().web; }

std::wstring PortalHost() { return Overrides().portal.empty() ? KF_PORTAL_HOST : Overrides().portal; }

void OverrideHostsForTesting(const std::wstring& download, const std::wstring& web, const std::wstring& portal) {
    Overrides() = Hosts{download, web, portal};
}
