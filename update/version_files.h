// The resource version files: ver.js, the miniver ini and betaVer.txt, each fetched past the URL cache.
#pragma once

#include <string>

void RequestVerJs(const std::wstring& ver);
void RequestMiniverIni(const std::wstring& miniver);
void RequestBetaVer();

// Reads the miniver value out of the downloaded ver.js and requests that miniver ini.
void OnVerJs(const std::wstring& path);
// Sets the login form's version label from the downloaded betaVer.txt.
void OnBetaVer(const std::wstring& path);
