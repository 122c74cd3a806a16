// Reading version texts: the launcher's own version, the upgrade range, ver.js and betaVer.txt.
#pragma once

#include <string>
#include <vector>

// The number of a version text: its dots removed, then the leading decimal integer (0 when none).
int VersionNumber(const std::wstring& text);

// Whether an "upgraderange" text (items "N" or "A-B", comma-separated) covers `ownVersion`. Empty
// covers everything.
bool InUpgradeRange(const std::wstring& text, int ownVersion);

// The miniver value of ver.js: the quoted value after "=" on the first line containing "miniver".
std::wstring MiniverFromVerJs(const std::string& fileText);

// The version label from betaVer.txt ("A-B:C" on its first non-empty line) as "[版本]v1.01B.C"; empty
// when the file does not have that shape.
std::wstring VersionLabelFromBetaVer(const std::string& fileText);

// The entry tag of the resource-info version, or empty for a text shorter than 4 characters.
std::wstring ResourceTag(const std::wstring& resInfoVersion);

// The game client's parameters: "-ferry -resinfover<tag> -loadInfo<info> -payUrl<url>".
std::wstring ClientParameters(const std::wstring& resTag, const std::wstring& loadInfo, const std::wstring& payUrl);

// The pay-token request for the plain GET: host + "/login/init_token_v3?forward=http://" + host +
// "/pay/?pay_source=2&game_id=105&server_id=" + server id.
std::wstring PayTokenUrl(const std::wstring& webHost, const std::wstring& serverId);

// Download hosts from an "f_ip" value: split at ";", "http://" put in front unless the host holds
// "http", "/" appended.
std::vector<std::wstring> HostsFromFip(const std::wstring& fip);
