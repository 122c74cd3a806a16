/*
 * Checks what a page hands the script bridge before anything acts on it: a digit string becomes a
 * command number, and the login result is checked for length and depth by a light scan before the
 * JSON reader parses it. The scan skips strings and comments as the reader does, so brackets
 * inside them never count toward depth.
 */
#include "browser/core/bridge_input.h"

#include <json/json.h>

namespace {

// Where the comment or string starting at `i` ends (the index after it), read as the JSON reader does.
size_t SkipString(const std::string& text, size_t i) {
    while (i < text.size()) {
        const char c = text[i++];
        // A backslash consumes the next character too, so an escaped quote does not end the
        // string; an unterminated string runs to the end of the text.
        if (c == '\\') ++i;
        else if (c == '"') break;
    }
    return i;
}

size_t SkipComment(const std::string& text, size_t i) {
    // A slash that is the last character, or that starts neither kind of comment, is stepped over
    // alone; an unclosed comment reaches the end of the text.
    if (i + 1 >= text.size()) return i + 1;
    if (text[i + 1] == '/') {
        const size_t end = text.find_first_of("\r\n", i + 2);
        return end == std::string::npos ? text.size() : end + 1;
    }
    if (text[i + 1] == '*') {
        const size_t end = text.find("*/", i + 2);
        return end == std::string::npos ? text.size() : end + 2;
    }
    return i + 1;
}

std::string MemberText(const Json::Value& root, const char* name) {
    const Json::Value& member = root[name];
    // Null, missing, array and object members all become empty; a number such as 42 becomes its
    // text, "42".
    if (member.isString() || member.isNumeric() || member.isBool()) return member.asString();
    return std::string();
}

bool ReadResult(const std::string& json, ThirdLoginResult* result) {
    Json::Value root;
    if (!Json::Reader().parse(json, root) || !root.isObject()) return false;
    // Members are read into a local and moved in only at the end, so a throw while reading leaves
    // the caller's result untouched.
    ThirdLoginResult read;
    read.thirdLogin = MemberText(root, "thirdlogin");
    read.loginAccount = MemberText(root, "loginaccount");
    read.gameUrl = MemberText(root, "gameurl");
    *result = std::move(read);
    return true;
}

}  // namespace

bool CommandFromText(const std::wstring& text, int* command) {
    // Nine digits at most: 999999999 still fits in an int, so the running value never overflows.
    if (text.empty() || text.size() > 9) return false;
    int number = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return false;
        number = number * 10 + (c - L'0');
    }
    *command = number;
    return true;
}

bool WithinJsonDepth(const std::string& json, int maxDepth) {
    int depth = 0;
    size_t i = 0;
    while (i < json.size()) {
        const char c = json[i];
        if (c == '"') {
            i = SkipString(json, i + 1);
            continue;
        }
        if (c == '/') {
            i = SkipComment(json, i);
            continue;
        }
        if ((c == '[' || c == '{') && ++depth > maxDepth) return false;
        // Example with a limit of 1: "[[1]]" reaches depth 2 at its second bracket and is refused;
        // a stray closing bracket at depth 0 is ignored rather than driving the count negative.
        if ((c == ']' || c == '}') && depth > 0) --depth;
        ++i;
    }
    return true;
}

bool ParseThirdLoginResult(const std::string& json, ThirdLoginResult* result) {
    if (json.size() > kMaxBridgeText || !WithinJsonDepth(json, kMaxBridgeJsonDepth)) return false;
    // The reader reports some faults (and running out of memory) by throwing; a page's text must never
    // end the process.
    try {
        return ReadResult(json, result);
    } catch (...) {
        return false;
    }
}
