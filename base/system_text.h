// The system's own words for an error code.
#pragma once

#include <string>

// What the system says for `code` (a GetLastError value, or one of WinINet's 12000 to 12175, whose texts
// live in wininet.dll), without the line break it ends with; empty when it has nothing to say.
std::wstring SystemText(unsigned long code);
