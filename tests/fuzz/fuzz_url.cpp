// libFuzzer target: the URL helpers of the downloader and the plain GET, and the query and text helpers
// that read the URLs pages navigate to.
#include "base/core/text.h"
#include "net/core/url_parts.h"
#include "tests/fuzz/fuzz_text.h"

namespace {

void CheckNarrowUrl(const std::string& url) {
    const PlainUrl parts = SplitPlainUrl(url);
    FUZZ_CHECK(parts.host.find('/') == std::string::npos && parts.host.find(':') == std::string::npos);
    FUZZ_CHECK(parts.page.empty() || parts.page[0] == '/');
    const std::string encoded = EncodeEmbeddedUrl(url);
    const size_t start = url.find("http://");
    if (start == std::string::npos) {
        FUZZ_CHECK(encoded == url);
        return;
    }
    FUZZ_CHECK(encoded.compare(0, start, url, 0, start) == 0);
    std::string decoded;
    FUZZ_CHECK(DecodeQueryValue(encoded.substr(start), &decoded) && decoded == url.substr(start));
}

void CheckQuery(const std::wstring& query, const std::wstring& key) {
    // The value never holds "&". When it is not empty, key=value appears literally in the query.
    const std::wstring value = GetQueryValue(query, key);
    FUZZ_CHECK(value.find(L'&') == std::wstring::npos);
    if (!value.empty()) FUZZ_CHECK(query.find(key + L"=" + value) != std::wstring::npos);
    const std::wstring name = NameFromUrl(query);
    FUZZ_CHECK(name.find(L'/') == std::wstring::npos);
    // The joined save path must end with the name and have at least one character before it.
    const std::wstring saved = JoinSavePath(key, name);
    FUZZ_CHECK(saved.size() >= name.size() + 1 && saved.compare(saved.size() - name.size(), name.size(), name) == 0);
}

void CheckText(const std::wstring& text, const std::wstring& search) {
    size_t joined = 0;
    // Each piece plus one separator is counted, so the total may exceed the text's length by at
    // most one.
    for (const std::wstring& piece : SplitText(text, L';')) joined += piece.size() + 1;
    FUZZ_CHECK(joined <= text.size() + 1);
    (void)ParseInt(text);
    // A query value travels whole and comes back as the text's UTF-8.
    const std::wstring value = EncodeQueryValue(text);
    std::string decoded;
    FUZZ_CHECK(DecodeQueryValue(std::string(value.begin(), value.end()), &decoded) && decoded == Utf8Of(text));
    if (search.empty()) return;
    // Removing a one-character search leaves no occurrence. A longer search can reform one when
    // pieces are joined: removing "ab" from "aabb" leaves "ab".
    std::wstring replaced = text;
    ReplaceAll(replaced, search, L"");
    FUZZ_CHECK(replaced.find(search) == std::wstring::npos || search.size() > 1);
    FUZZ_CHECK(replaced.size() <= text.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Input is cut at 0x1E into at least two pieces. The first serves as a narrow URL and as wide
    // text; the second is the query key and the search text.
    const std::vector<std::string> pieces = Pieces(data, size, 2);
    CheckNarrowUrl(pieces[0]);
    const std::wstring first = WideOf(pieces[0]), second = WideOf(pieces[1]);
    CheckQuery(first, second);
    CheckText(first, second);
    return 0;
}
