// libFuzzer target: what a page hands the script bridge. The command text is accepted only as 1 to 9
// ASCII digits; the JSON is read without anything escaping, and the depth gate is a true bound on what
// the reader builds, so the reader's own limit (and its exception) is never reached.
#include <json/json.h>

#include <algorithm>

#include "browser/core/bridge_input.h"
#include "tests/fuzz/fuzz_text.h"

namespace {

int DepthOf(const Json::Value& value) {
    if (!value.isArray() && !value.isObject()) return 0;
    int deepest = 0;
    for (const Json::Value& member : value) deepest = std::max(deepest, DepthOf(member));
    return deepest + 1;
}

void CheckCommand(const std::wstring& text) {
    int command = -1;
    if (!CommandFromText(text, &command)) return;
    FUZZ_CHECK(!text.empty() && text.size() <= 9);
    long long expected = 0;
    for (wchar_t c : text) {
        FUZZ_CHECK(c >= L'0' && c <= L'9');
        expected = expected * 10 + (c - L'0');
    }
    FUZZ_CHECK(command == expected);
}

void CheckJson(const std::string& json) {
    ThirdLoginResult result;
    const bool parsed = ParseThirdLoginResult(json, &result);  // an exception here aborts the run
    if (json.size() > kMaxBridgeText || !WithinJsonDepth(json, kMaxBridgeJsonDepth)) {
        FUZZ_CHECK(!parsed);
        return;
    }
    // Within the gate the reader must neither throw nor nest deeper than the gate counted.
    Json::Value root;
    const bool read = Json::Reader().parse(json, root);
    FUZZ_CHECK(parsed == (read && root.isObject()));
    if (read) FUZZ_CHECK(DepthOf(root) == 0 || !WithinJsonDepth(json, DepthOf(root) - 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CheckCommand(WideOf(bytes));
    CheckJson(bytes);
    return 0;
}
