// The one conversion between UTF-16 and narrow text on Windows. Every narrow text of the launcher is in
// one code page, the system's ANSI code page (CP_ACP): the game's files and the server's texts are
// written in it. The code page is a parameter only so that tests can name others.
#pragma once

#include <cstddef>
#include <string>

// How a WideCharToMultiByte or MultiByteToWideChar call is made for a code page: the flags it takes and
// whether the used-default-character answer may be asked for. UTF-8 (which a system can have as its
// ANSI code page) and GB18030 take no flag but the invalid-character check and no default-character
// pointers; a few stateful code pages take no flag at all. A request they refuse fails outright.
struct CodePageCall {
    unsigned long flags = 0;
    bool askUsedDefault = false;
};
// `codePage` is a real code page (CP_ACP already resolved); `refuseLoss` asks for a call that fails, or
// tells, when a character has no equivalent.
CodePageCall WideToCodePageCall(unsigned codePage, unsigned long flags, bool refuseLoss);
unsigned long CodePageToWideFlags(unsigned codePage, unsigned long flags);

// `text` (NULs included) in `codePage` with the conversion `flags` of WideCharToMultiByte, those the
// code page does not take left out. With `refuseLoss`, a character the code page lacks fails the
// conversion. False, with `out` empty, when it cannot be converted.
bool ToCodePage(const std::wstring& text, unsigned codePage, unsigned long flags, std::string& out,
                bool refuseLoss = false);
// `count` bytes (NULs included) of `codePage` text with the flags of MultiByteToWideChar, those the code
// page does not take left out. False, with `out` empty, when they cannot be converted.
bool FromCodePage(const char* bytes, size_t count, unsigned codePage, unsigned long flags, std::wstring& out);
