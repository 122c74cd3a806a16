/*
 * Small string helpers for the downloader: a file name taken from a URL, a save path, the
 * round-robin choice of mirror, and the split and encoding of the scheme-less URL that the plain
 * GET uses.
 */
#include "net/core/url_parts.h"

#include <cstdlib>

#include "base/core/text.h"

std::wstring NameFromUrl(const std::wstring& url) {
    const size_t slash = url.rfind(L'/');
    return slash == std::wstring::npos ? std::wstring() : url.substr(slash + 1);
}

std::wstring JoinSavePath(const std::wstring& folder, const std::wstring& name) {
    if (!folder.empty() && folder.back() == L'\\') return folder + name;
    return folder + L"\\" + name;
}

const std::wstring& MirrorForAttempt(const std::vector<std::wstring>& urls, int attempt) {
    // Attempt 5 over 3 mirrors gives 5 % 3 = 2, which is the third mirror.
    return urls[static_cast<size_t>(attempt) % urls.size()];
}

PlainUrl SplitPlainUrl(const std::string& url) {
    PlainUrl parts;
    const size_t slash = url.find('/');
    parts.host = url.substr(0, slash);
    // The page keeps its leading slash; without any slash the page stays empty.
    if (slash != std::string::npos) parts.page = url.substr(slash);
    const size_t colon = parts.host.find(':');
    if (colon != std::string::npos) {
        // atoi gives 0 for a port that is not numeric, so "host:x/page" yields port 0.
        parts.port = std::atoi(parts.host.c_str() + colon + 1);
        parts.host.resize(colon);
    }
    return parts;
}

std::string EncodeEmbeddedUrl(const std::string& page) {
    const size_t start = page.find("http://");
    if (start == std::string::npos) return page;
    return page.substr(0, start) + PercentEncode(page.substr(start));
}
