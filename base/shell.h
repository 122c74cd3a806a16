// Opening pages in a browser and clearing the system's URL cache.
#pragma once

#include <windows.h>

#include <string>

// Internet Explorer first, then the handler of the URL's scheme; the result of the last attempt. Only
// http and https URLs with a host are opened: anything else is refused with SE_ERR_ACCESSDENIED.
HINSTANCE OpenUrlInBrowser(const std::wstring& url);

// Tests see the pages the launcher would open instead of a browser starting; null restores the shell.
using BrowserOpener = void (*)(const std::wstring& url);
void SetBrowserOpenerForTesting(BrowserOpener opener);

// Deletes every entry of the WinINet URL cache.
void ClearUrlCache();
