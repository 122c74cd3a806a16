// What a page hands the script bridge, read without trusting it: the command when written as text, and
// the social-account result as JSON. Pure C++: no platform headers. Nothing here throws.
#pragma once

#include <cstddef>
#include <string>

// Texts longer than this (in characters, or in bytes once converted) are not read at all: the real
// result is a few hundred bytes.
constexpr size_t kMaxBridgeText = 64 * 1024;
// Deeper nesting than this is refused before the JSON reader sees the text.
constexpr int kMaxBridgeJsonDepth = 64;

// A command written as text: 1 to 9 ASCII digits ('0'-'9' only, no sign, blank or other script's digit).
bool CommandFromText(const std::wstring& text, int* command);

// Whether no array or object in `json` lies deeper than `maxDepth`, counted the way the JSON reader
// reads: brackets inside strings and comments do not count.
bool WithinJsonDepth(const std::string& json, int maxDepth);

// The social-account result as a page reports it: each member's text, or empty when absent or null;
// numbers and booleans as their JSON text; arrays and objects as empty.
struct ThirdLoginResult {
    std::string thirdLogin, loginAccount, gameUrl;
};
// False, with `result` untouched, for a text that is too long, too deep, not JSON or not an object.
bool ParseThirdLoginResult(const std::string& json, ThirdLoginResult* result);
