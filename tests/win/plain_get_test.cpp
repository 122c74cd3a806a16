/*
 * Exercises PlainHttpGet against the reference operator: each test sends a GET and checks either
 * the body it returns or the HttpInterfaceError it throws. Where the request itself matters, a
 * unique marker placed in the URL finds that request in the server's log.
 */
#include "net/plain_http_get.h"

#include <gtest/gtest.h>

#include "tests/win/operator_client.h"

namespace {

// Returns the HttpInterfaceError value that Get throws for url, or 0 when Get returns normally, so
// each failure can be compared with an HTTP_ERROR_ constant in one EXPECT.
int ErrorOf(PlainHttpGet& client, const std::string& url) {
    try {
        client.Get(url, "");
    } catch (HttpInterfaceError error) {
        return error;
    }
    return 0;
}

TEST(PlainHttpGet, SplitsTheUrlAndEncodesTheEmbeddedOne) {
    const std::string marker = UniqueMarker();
    PlainHttpGet client;
    const std::string body =
        client.Get(OperatorHostPath("/login/init_token_v3?" + marker + "&forward=http://127.0.0.1:81/pay?a=1&server_id=7"),
                   "");
    EXPECT_EQ(body.rfind("http://127.0.0.1:", 0), 0u) << body;
    const auto requests = ServerRequests(marker);
    ASSERT_EQ(requests.size(), 1u);
    // Only the query after forward= is percent-encoded, with its ':', '/', '?', '=' and '&' all
    // escaped; the path and the marker before it go out as given.
    EXPECT_EQ(requests[0]["path"].asString(),
              "/login/init_token_v3?" + marker + "&forward=http%3A%2F%2F127.0.0.1%3A81%2Fpay%3Fa%3D1%26server_id%3D7");
    EXPECT_EQ(requests[0]["headers"]["User-Agent"].asString(), "Http-connect");
}

TEST(PlainHttpGet, SendsTheGivenHeaders) {
    const std::string marker = UniqueMarker();
    PlainHttpGet client;
    client.Get(OperatorHostPath("/text?body=ok&" + marker), "X-Kivo-Test: yes\r\n");
    const auto requests = ServerRequests(marker);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["headers"]["X-Kivo-Test"].asString(), "yes");
}

TEST(PlainHttpGet, BodiesAreTextCutAtTheirFirstZeroByte) {
    PlainHttpGet client;
    EXPECT_EQ(client.Get(OperatorHostPath("/text?body=abc%00def"), ""), "abc");
    EXPECT_EQ(client.Get(OperatorHostPath("/text?body=%E6%B8%B8"), ""), "\xE6\xB8\xB8");
    EXPECT_EQ(client.Get(OperatorHostPath("/gen/0"), ""), "");
}

TEST(PlainHttpGet, OnlyA404IsAnErrorStatus) {
    PlainHttpGet client;
    EXPECT_EQ(ErrorOf(client, OperatorHostPath("/text?body=page&fault=status-404")), HTTP_ERROR_NOT_FOUND);
    // A 500 status is not thrown: its body comes back like any other body.
    EXPECT_EQ(client.Get(OperatorHostPath("/text?fault=status-500"), ""), "error body");
}

TEST(PlainHttpGet, FailuresRaiseTheirValues) {
    PlainHttpGet client;
    EXPECT_EQ(ErrorOf(client, ""), HTTP_ERROR_EMPTY_URL);
    EXPECT_EQ(ErrorOf(client, "127.0.0.1:1/nothing-listens"), HTTP_ERROR_SEND);
    // The object stays usable after a failure.
    EXPECT_EQ(client.Get(OperatorHostPath("/text?body=again"), ""), "again");
}

}  // namespace
