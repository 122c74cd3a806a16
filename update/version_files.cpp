#include "update/version_files.h"

#include <windows.h>
#include <wininet.h>

#include <random>

#include "base/core/text.h"
#include "update/update_requests.h"
#include "update/update_session.h"
#include "update/core/version_rules.h"
#include "net/download_tags.h"
#include "update/file_io.h"
#include "update/update_ui.h"

namespace {

// Every host joined with `path`; the first is the request's own URL, whose cache entry goes first.
void Request(const std::wstring& path, const std::wstring& fileName, int tag) {
    UpdateSession& session = Session();
    // Without a host there is nothing to ask; the update stops here.
    if (session.hostList.empty()) return;
    const std::vector<std::wstring> mirrors = AppendToEach(session.hostList, path);
    DeleteUrlCacheEntryW(mirrors.front().c_str());
    DownloadToTemp(mirrors.front(), tag, fileName, mirrors);
}

std::string ReadText(const std::wstring& path) {
    FileSource source(path);
    std::string text(source.IsOpen() && source.Size() < (1u << 20) ? static_cast<size_t>(source.Size()) : 0, '\0');
    if (!text.empty() && !source.ReadAt(0, &text[0], text.size())) text.clear();
    return text;
}

}  // namespace

void RequestVerJs(const std::wstring& ver) { Request(L"/js/" + ver, L"ver.js", DT_VER_JS); }

void RequestMiniverIni(const std::wstring& miniver) {
    Request(L"miniver_v" + miniver + L".ini", L"miniver.ini", DT_MINIVER_INI);
}

void RequestBetaVer() {
    // A query of its own on every start keeps caches on the way from answering with an old text.
    std::random_device random;
    const int breaker = std::uniform_int_distribution<int>(0, 32767)(random);
    Request(FormatText(L"swf/config_as/betaVer.txt?%d", breaker), L"betaVer.txt", DT_BETA_VER);
}

void OnVerJs(const std::wstring& path) { RequestMiniverIni(MiniverFromVerJs(ReadText(path))); }

void OnBetaVer(const std::wstring& path) {
    const std::wstring label = VersionLabelFromBetaVer(ReadText(path));
    if (!label.empty()) OnUiThread([label] { Session().host.ShowVersionLabel(label); });
}
