// URL handling of the downloader and the plain GET that needs no network.
#pragma once

#include <string>
#include <vector>

// The part of a URL after its last "/" (a query stays part of it); empty without any "/".
std::wstring NameFromUrl(const std::wstring& url);

// `folder`, a backslash unless it already ends with one, and `name`.
std::wstring JoinSavePath(const std::wstring& folder, const std::wstring& name);

// The mirror an attempt uses: attempts past the end of the list start over from its first entry.
const std::wstring& MirrorForAttempt(const std::vector<std::wstring>& urls, int attempt);

// "host[:port]/page" as the plain GET reads it: no scheme; port 80 unless given.
struct PlainUrl {
    std::string host;
    int port = 80;
    std::string page;
};
PlainUrl SplitPlainUrl(const std::string& url);

// Percent-encodes everything from the first "http://" in `page` to its end (letters, digits and
// "-_.~" stay), so that an embedded URL travels as one query value. Text before it is unchanged.
std::string EncodeEmbeddedUrl(const std::string& page);
