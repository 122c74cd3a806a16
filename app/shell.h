// Opening pages in a browser and clearing the system's URL cache.
#pragma once

#include <windows.h>

#include <string>

// Internet Explorer first, then the user's default handler; the result of the last ShellExecuteW.
HINSTANCE OpenUrlInBrowser(const std::wstring& url);

// Deletes every entry of the WinINet URL cache.
void ClearUrlCache();
