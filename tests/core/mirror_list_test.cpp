// The download hosts kept for a later repair: written as an f_ip text, and read back only when every host
// is a plain web address.
#include <gtest/gtest.h>

#include "update/core/mirror_list.h"
#include "update/core/version_rules.h"

namespace {

using Hosts = std::vector<std::wstring>;

TEST(MirrorList, WhatAGameLoginUsedReadsBackTheSame) {
    for (const std::wstring fip : {L"1.2.3.4;5.6.7.8:81", L"http://a.example/kivo/dusk", L"https://m-1.example:8443",
                                   L"127.0.0.1:8000/t12-3"}) {
        const Hosts used = HostsFromFip(fip);
        EXPECT_EQ(MirrorsFromText(MirrorListText(used)), used) << std::string(fip.begin(), fip.end());
    }
    EXPECT_EQ(MirrorListText(HostsFromFip(L"1.2.3.4;b.example:81")), L"http://1.2.3.4;http://b.example:81");
}

TEST(MirrorList, AnyHostNotAPlainAddressRefusesTheWholeText) {
    const struct {
        const wchar_t* text;
        bool used;
    } cases[] = {
        {L"", false},
        {L"a.example;;b.example", false},             // an empty host
        {L"a.example;user:pw@b.example", false},      // user information
        {L"a.example;b.example?x=1", false},          // a query
        {L"a.example#x", false},
        {L"a.example/../x", false},
        {L"a.example\\x", false},
        {L"a .example", false},
        {L"a.example:0", false},                      // ports
        {L"a.example:65536", false},
        {L"a.example:8x", false},
        {L"a.example:", false},
        {L":80", false},
        {L"ftp://http.example", false},               // kept as given, since it holds "http"
        {L"file://http/c:/x", false},
        {L"a.\x4f8b.example", false},                 // outside ASCII
        {L"a.example:65535;B-2.Example_x~/p/q/", true},
    };
    for (const auto& c : cases) {
        const std::wstring text = c.text;
        EXPECT_EQ(!MirrorsFromText(text).empty(), c.used) << std::string(text.begin(), text.end());
    }
}

TEST(MirrorList, AListTooLongForTheProfileKeepsOnlyWholeHosts) {
    const std::wstring longHost = L"http://" + std::wstring(240, 'a') + L".example/";
    const std::wstring text = MirrorListText({L"http://first.example/", longHost, L"http://third.example/"});
    EXPECT_EQ(text, L"http://first.example") << "the long host and what follows it are left out";
    // A stored text at the length a profile read cuts to may have lost the end of its last host.
    EXPECT_TRUE(MirrorsFromText(std::wstring(kMirrorListMax - 9, 'a') + L".example:8").empty());
    EXPECT_FALSE(MirrorsFromText(std::wstring(kMirrorListMax - 12, 'a') + L".example").empty());
}

}  // namespace
