// The download hosts a game-login used, kept in Ferry.ini so that a later repair without a link knows
// where to fetch from. The file can be edited by hand: what is read back is checked before it is used.
#pragma once

#include <string>
#include <vector>

// The longest text kept: a profile read gives at most 259 characters, so a longer one comes back cut.
constexpr size_t kMirrorListMax = 258;

// `hosts` (as `HostsFromFip` made them) as an "f_ip" text: their trailing "/" removed, ";" between them.
// Hosts that would take the text past kMirrorListMax are left out, so that it reads back whole.
std::wstring MirrorListText(const std::vector<std::wstring>& hosts);

// The hosts of a stored text, as `HostsFromFip` makes them; empty (none to use) when any of them is not a
// plain "http://" or "https://" host name or address, with an optional port and path, or the text may
// have been cut.
std::vector<std::wstring> MirrorsFromText(const std::wstring& text);

// Whether one host from `HostsFromFip` has that plain shape: no user name, query, fragment, blank,
// backslash or "..", and a port, when given, from 1 to 65535.
bool IsPlainMirror(const std::wstring& host);
