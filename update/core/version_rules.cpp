/*
 * Reads version texts and builds the launcher's strings by plain text operations. Dots are
 * stripped before parsing numbers, and range items are split at commas and then dashes. ver.js and
 * betaVer.txt are split into lines, with a trailing carriage return dropped and each byte widened
 * to one wide character. The client parameters, pay-token URL and host list are built by
 * concatenation.
 */
#include "update/core/version_rules.h"

#include "base/core/text.h"
#include "update/core/manifest_format.h"

int VersionNumber(const std::wstring& text) {
    // A copy is needed because ReplaceAll changes its argument, and `text` is const. For example
    // "1.2.3" becomes "123", which parses as 123.
    std::wstring digits = text;
    return ParseInt(ReplaceAll(digits, L".", L""));
}

bool InUpgradeRange(const std::wstring& text, int ownVersion) {
    if (text.empty()) return true;
    for (const std::wstring& item : SplitText(text, L',')) {
        if (item.find(L'-') != std::wstring::npos) {
            const std::vector<std::wstring> bounds = SplitText(item, L'-');
            // "5-9" covers 5 through 9 inclusive. An item with more than one dash is skipped and
            // is never compared for equality.
            if (bounds.size() == 2 && ParseInt(bounds[0]) <= ownVersion && ParseInt(bounds[1]) >= ownVersion) return true;
        } else if (ParseInt(item) == ownVersion) {
            return true;
        }
    }
    return false;
}

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // The <= makes a text ending in a newline yield a final empty line, and an empty text yields
    // one empty line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Each byte as one character, as the files are read.
std::wstring Widen(const std::string& bytes) {
    std::wstring text;
    for (char c : bytes) text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::wstring MiniverFromVerJs(const std::string& fileText) {
    std::wstring line;
    for (const std::string& candidate : Lines(fileText)) {
        // The search runs on the raw bytes, before widening.
        if (candidate.find("miniver") != std::string::npos) {
            line = Widen(candidate);
            break;
        }
    }
    const size_t equals = line.find(L'=');
    const std::wstring after = equals == std::wstring::npos ? line : line.substr(equals + 1);
    const size_t first = after.find(L'"'), last = after.rfind(L'"');
    // The value is taken between the first and last quote, so fewer than two quotes gives empty.
    // For `miniver = "1.0.3";` the value is "1.0.3". A line without "=" is searched whole.
    std::wstring value = first == std::wstring::npos || last == first ? std::wstring() : after.substr(first + 1, last - first - 1);
    return ReplaceAll(value, L"\"", L"");
}

std::wstring VersionLabelFromBetaVer(const std::string& fileText) {
    for (const std::string& line : Lines(fileText)) {
        if (line.empty()) continue;
        std::wstring text = Widen(line);
        ReplaceAll(text, L"\"", L"");
        // For `3-12:5` the parts are "3" and "12:5", the numbers are "12" and "5", and the label
        // ends in "12.5". Only the first non-empty line is examined.
        const std::vector<std::wstring> parts = SplitText(text, L'-');
        if (parts.size() < 2) return std::wstring();
        const std::vector<std::wstring> numbers = SplitText(parts[1], L':');
        if (numbers.size() < 2) return std::wstring();
        return L"[版本]v1.01" + numbers[0] + L"." + numbers[1];
    }
    return std::wstring();
}

std::wstring ResourceTag(const std::wstring& resInfoVersion) {
    // A text shorter than 4 characters gives an empty tag.
    return resInfoVersion.size() < 4 ? std::wstring() : TagOf(resInfoVersion);
}

std::wstring ClientParameters(const std::wstring& resTag, const std::wstring& loadInfo, const std::wstring& payUrl) {
    return L"-ferry -resinfover" + resTag + L" -loadInfo" + loadInfo + L" -payUrl" + payUrl;
}

std::wstring PayTokenUrl(const std::wstring& webHost, const std::wstring& serverId) {
    return webHost + L"/login/init_token_v3?forward=http://" + webHost + L"/pay/?pay_source=2&game_id=105" +
           L"&server_id=" + serverId;
}

std::vector<std::wstring> HostsFromFip(const std::wstring& fip) {
    std::vector<std::wstring> hosts;
    for (std::wstring host : SplitText(fip, L';')) {
        if (host.find(L"http") == std::wstring::npos) host = L"http://" + host;
        // "/" is appended to every host, even one that already ends in "/".
        hosts.push_back(host + L"/");
    }
    return hosts;
}
