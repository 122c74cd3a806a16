/*
 * Returns the built-in hosts and operator key, each replaced by its test override while that
 * override is non-empty.
 */
#include "base/build_hosts.h"

#include "kf_build_config.h"

namespace {

// A function-local static is built on first use, so an override set during another file's static
// initialisation still takes effect.
std::wstring& Override() {
    static std::wstring host;
    return host;
}

std::wstring HostOr(const wchar_t* builtIn) { return Override().empty() ? builtIn : Override(); }

}  // namespace

std::wstring DownloadHost() { return HostOr(KF_DOWNLOAD_HOST); }

std::wstring WebHost() { return HostOr(KF_WEB_HOST); }

std::wstring PortalHost() { return HostOr(KF_PORTAL_HOST); }

std::wstring StatsHost() { return HostOr(KF_STATS_HOST); }

std::wstring PixelHost() { return HostOr(KF_PIXEL_HOST); }

void OverrideHostsForTesting(const std::wstring& host) { Override() = host; }

namespace {

std::string& KeyOverride() {
    static std::string key;
    return key;
}

}  // namespace

std::string OperatorPublicKey() { return KeyOverride().empty() ? KF_OPERATOR_PUBLIC_KEY : KeyOverride(); }

void OverrideOperatorKeyForTesting(const std::string& key) { KeyOverride() = key; }
