// libFuzzer target: the version texts from the operator's files (app.ini's values, ver.js, betaVer.txt,
// the miniver ini's resource version, f_ip, the host list kept in Ferry.ini).
#include <algorithm>
#include <string>

#include "tests/fuzz/fuzz_text.h"
#include "update/core/mirror_list.h"
#include "update/core/version_rules.h"

namespace {

void CheckFileTexts(const std::string& file) {
    const std::wstring miniver = MiniverFromVerJs(file);
    FUZZ_CHECK(miniver.find(L'"') == std::wstring::npos && miniver.find(L'\n') == std::wstring::npos);
    const std::wstring label = VersionLabelFromBetaVer(file);
    FUZZ_CHECK(label.empty() || label.compare(0, 9, L"[版本]v1.01") == 0);
    FUZZ_CHECK(label.find(L'\n') == std::wstring::npos && label.find(L'"') == std::wstring::npos);
}

void CheckVersions(const std::wstring& version, const std::wstring& range) {
    const int own = VersionNumber(version);
    // A range names versions as unsigned numbers; any other item leaves the rest of the list in force.
    if (own >= 0) FUZZ_CHECK(InUpgradeRange(range + L"," + std::to_wstring(own), own));
    FUZZ_CHECK(InUpgradeRange(L"", own));
    (void)InUpgradeRange(range, own);
    const std::wstring tag = ResourceTag(version);
    FUZZ_CHECK(version.size() < 4 ? tag.empty() : tag.size() == 8);
}

void CheckHosts(const std::wstring& fip) {
    size_t pieces = 0;
    for (const std::wstring& host : HostsFromFip(fip)) {
        FUZZ_CHECK(!host.empty() && host.back() == L'/' && host.find(L"http") != std::wstring::npos);
        ++pieces;
    }
    FUZZ_CHECK(pieces <= fip.size());
    // A stored host list is used whole or not at all, and a list stored again reads back as its first hosts.
    const std::vector<std::wstring> stored = MirrorsFromText(fip);
    for (const std::wstring& host : stored) FUZZ_CHECK(IsPlainMirror(host));
    const std::vector<std::wstring> back = MirrorsFromText(MirrorListText(stored));
    FUZZ_CHECK(back.size() <= stored.size() && std::equal(back.begin(), back.end(), stored.begin()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> pieces = Pieces(data, size, 3);
    CheckFileTexts(std::string(reinterpret_cast<const char*>(data), size));
    CheckVersions(WideOf(pieces[0]), WideOf(pieces[1]));
    CheckHosts(WideOf(pieces[2]));
    return 0;
}
