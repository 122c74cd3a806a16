/*
 * Tests InflateContainer on a container made of two 32-bit lengths, inflated and then compressed,
 * followed by a zlib stream. Sizes that do not match exactly, and trailing or missing bytes, are
 * refused with an error code, and the output is left untouched.
 */
#include "update/core/container.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "tests/core/fixtures.h"

namespace {

// The 8-byte header: the inflated length, then the compressed length.
std::string Header(uint32_t inflated, uint32_t compressed) {
    std::string header;
    AppendU32(header, inflated);
    AppendU32(header, compressed);
    return header;
}

TEST(Container, GoldenManifestInflates) {
    std::string payload;
    ASSERT_EQ(InflateContainer(ReadFixture("manifest.bin"), payload), Z_OK);
    EXPECT_EQ(payload.size(), 200u);
}

TEST(Container, RoundTripsAnyPayload) {
    for (const std::string& payload : {std::string(), std::string("x"), std::string(100000, 'a')}) {
        // "stale" shows that success replaces the output rather than appending to it.
        std::string back = "stale";
        ASSERT_EQ(InflateContainer(MakeContainer(payload), back), Z_OK);
        EXPECT_EQ(back, payload);
    }
}

TEST(Container, RefusesWhatDoesNotAddUp) {
    const std::string good = MakeContainer("hello, container");
    // Skipping the 8 header bytes leaves the bare stream; "hello, container" inflates to 16 bytes,
    // which is why the cases below declare 16.
    const std::string stream = good.substr(8);
    const uint32_t c = static_cast<uint32_t>(stream.size());
    struct Case {
        const char* what;
        std::string container;
        int result;
    } cases[] = {
        {"empty", "", Z_DATA_ERROR},
        {"header cut short", good.substr(0, 6), Z_DATA_ERROR},
        {"stream cut short", good.substr(0, good.size() - 3), Z_DATA_ERROR},
        {"compressed length past the end", Header(16, c + 10) + stream, Z_DATA_ERROR},
        {"bytes after the stream", good + "xx", Z_DATA_ERROR},
        {"stream ends before the compressed length", Header(16, c + 2) + stream + "xx", Z_DATA_ERROR},
        {"declared longer than produced", Header(17, c) + stream, Z_DATA_ERROR},
        {"declared shorter than produced", Header(15, c) + stream, Z_DATA_ERROR},
        {"declared over the limit", Header(kMaxInflatedBytes + 1, c) + stream, Z_MEM_ERROR},
        {"not a zlib stream", Header(16, 16) + std::string(16, 'z'), Z_DATA_ERROR},
    };
    for (auto& c : cases) {
        std::string payload = "untouched";
        EXPECT_EQ(InflateContainer(c.container, payload), c.result) << c.what;
        // Every refusal, including the over-limit one that returns Z_MEM_ERROR, leaves the payload
        // untouched.
        EXPECT_EQ(payload, "untouched") << c.what;
    }
}

}  // namespace
