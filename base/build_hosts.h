// The hosts the launcher talks to: fixed when it is built; tests point them at their own server.
#pragma once

#include <string>

std::wstring DownloadHost();  // the operator's download host ("host" or "host:port")
std::wstring WebHost();       // the platform's web host: login page and token service
std::wstring PortalHost();
std::wstring StatsHost();  // the statistics service's counting page
std::wstring PixelHost();  // the statistics service's pixel

// Every host becomes `host` ("host:port"); an empty text restores the built-in ones.
void OverrideHostsForTesting(const std::wstring& host);

// The operator's public signing key in hexadecimal, as built; empty when the build has none.
std::string OperatorPublicKey();
// A key in its place for the application objects made after; "" restores the built-in one.
void OverrideOperatorKeyForTesting(const std::string& key);
