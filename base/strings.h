// Conversions between the launcher's UTF-16 text and the system ANSI code page, and GUID text.
#pragma once

#include <string>

#include "base/ansi.h"

// CP_ACP with WC_COMPOSITECHECK; `out` receives the bytes up to the first NUL. An absent input gives
// false and leaves `out` untouched.
bool ToNarrow(const wchar_t* text, std::string& out);

// CP_ACP with MB_PRECOMPOSED. An absent input gives false and leaves `out` untouched.
bool ToWide(const char* text, std::wstring& out);

// A new GUID as 36 upper-case characters; when none can be made, the previous result (empty before
// the first success). Safe to call from any thread.
std::wstring NewGuidText();
