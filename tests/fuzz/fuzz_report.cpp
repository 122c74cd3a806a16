// libFuzzer target: the statistics URLs built from values out of Ferry.ini, the command line, a page and
// the devices. Whatever the values hold, each stays one query value that decodes back to its text, and
// the URL holds no raw "&", "#", blank or non-ASCII character of theirs.
#include "base/core/text.h"
#include "telemetry/core/report_urls.h"
#include "tests/fuzz/fuzz_text.h"

namespace {

constexpr wchar_t kHost[] = L"stats.example:81";

// The query's values in order, each checked to be a key=value pair with an encoded value.
std::vector<std::string> QueryValues(const std::wstring& url) {
    FUZZ_CHECK(url.compare(0, 7, L"http://") == 0 && url.compare(7, std::wcslen(kHost), kHost) == 0);
    const size_t question = url.find(L'?');
    FUZZ_CHECK(question != std::wstring::npos && url.find(L'?', question + 1) == std::wstring::npos);
    std::vector<std::string> values;
    for (const std::wstring& pair : SplitText(url.substr(question + 1) + L"&", L'&')) {
        const size_t equals = pair.find(L'=');
        FUZZ_CHECK(equals != std::wstring::npos && pair.find(L'=', equals + 1) == std::wstring::npos);
        for (wchar_t c : pair) FUZZ_CHECK(c > L' ' && c < 0x7F && c != L'#');
        std::string decoded;
        FUZZ_CHECK(DecodeQueryValue(std::string(pair.begin() + equals + 1, pair.end()), &decoded));
        values.push_back(decoded);
    }
    return values;
}

void CheckCounting(const std::vector<std::wstring>& texts, int ext1) {
    CountingReport report;
    report.ext1 = ext1;
    report.refer = texts[0];
    report.uid = texts[1];
    report.guid = texts[2];
    report.machineId = texts[3];
    const std::vector<std::string> values = QueryValues(UninstallUrl(kHost, report, texts[4], texts[5]));
    FUZZ_CHECK(values.size() == 12);
    FUZZ_CHECK(values[3] == std::to_string(ext1));
    for (size_t i = 0; i < 4; ++i) FUZZ_CHECK(values[4 + i] == Utf8Of(texts[i]));
    FUZZ_CHECK(values[11] == Utf8Of(InstallDay(texts[4])));
}

void CheckPixel(const std::vector<std::wstring>& texts, int code) {
    const SocialLoginReport report{texts[0], texts[1], texts[2], texts[3], texts[4], code};
    const std::vector<std::string> values = QueryValues(PixelUrl(kHost, report));
    FUZZ_CHECK(values.size() == 12);
    FUZZ_CHECK(values[1] == Utf8Of(texts[0]) && values[3] == Utf8Of(texts[1]) && values[4] == Utf8Of(texts[2]));
    FUZZ_CHECK(values[5] == Utf8Of(texts[3]) && values[10] == Utf8Of(texts[4]) && values[11] == std::to_string(code));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> pieces = Pieces(data, size, 6);
    std::vector<std::wstring> texts;
    for (size_t i = 0; i < 6; ++i) texts.push_back(WideOf(pieces[i]));
    const int number = size ? static_cast<int8_t>(data[0]) : 0;
    CheckCounting(texts, number);
    CheckPixel(texts, PlatformCode(texts[4]) + number);
    return 0;
}
