// The hosts the launcher talks to: fixed when it is built; tests point them at their own server.
#pragma once

#include <string>

std::wstring DownloadHost();  // the operator's download host ("host" or "host:port")
std::wstring WebHost();       // the platform's web host: login page and token service
std::wstring PortalHost();

// Empty texts restore the built-in hosts.
void OverrideHostsForTesting(const std::wstring& download, const std::wstring& web, const std::wstring& portal);
