// Where a web address leads, read from a proper split of it rather than a search inside it. Pure: no
// platform headers.
#pragma once

#include <string>

// The authority of `url` ("scheme://authority/..."), as "host" or "host:port" in lower case, without
// user information and without the port its scheme implies (80 for http, 443 for https), so pages of
// one host compare equal however their URLs spell it. Empty when `url` names no host, or a malformed one.
std::wstring UrlHost(const std::wstring& url);

// An "http://" or "https://" address (the scheme in any case) with a host and no control character: the
// only kind the launcher hands to a browser program.
bool IsWebUrl(const std::wstring& url);

// A web URL as one quoted command-line argument that the usual argument rules read back unchanged,
// apart from its double quotes, which are percent-encoded (as a browser would send them): the URL can
// end the argument nowhere and add none of its own.
std::wstring QuoteUrlArgument(const std::wstring& url);

// What a log may keep of a URL: its scheme, host and path. Queries and fragments (where accounts, tokens
// and host lists travel) and user information are left out; a URL without a scheme keeps its host and path.
std::wstring LoggableUrl(const std::wstring& url);
