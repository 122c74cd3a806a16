#include "update/core/stream_inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>

#include "update/core/container.h"

namespace {

// Counts what arrives and keeps the largest piece; refuses everything after `acceptBytes`.
class Counting : public InflateOutput {
public:
    bool Write(const void*, size_t count) override {
        if (total + count > acceptBytes) return false;
        total += count;
        largestPiece = std::max(largestPiece, count);
        return true;
    }
    uint64_t acceptBytes = ~0ull;
    uint64_t total = 0;
    size_t largestPiece = 0;
};

std::string Stream(const std::string& payload) { return MakeContainer(payload).substr(kContainerHeaderBytes); }

int Inflate(const std::string& stream, uint32_t declared, Counting& out) {
    MemorySource source("pad" + stream);
    return InflateStream(source, 3, static_cast<uint32_t>(stream.size()), declared, out);
}

TEST(InflateStream, HandsOnAnyRecordInPiecesOfAFixedSize) {
    const std::string big(24u << 20, '\0');  // inflates from about 24 KiB
    Counting out;
    ASSERT_EQ(Inflate(Stream(big), static_cast<uint32_t>(big.size()), out), Z_OK);
    EXPECT_EQ(out.total, big.size());
    EXPECT_LE(out.largestPiece, kInflatePieceBytes);
}

TEST(InflateStream, StopsAtTheFirstByteNobodyDeclared) {
    // A header that declares 400 MiB over a few bytes costs nothing; one that declares less than the
    // stream holds stops where the declaration ends, without inflating the rest.
    Counting few;
    EXPECT_EQ(Inflate(Stream("tiny"), 400u << 20, few), Z_DATA_ERROR);
    EXPECT_EQ(few.total, 4u);
    Counting big;
    EXPECT_EQ(Inflate(Stream(std::string(8u << 20, 'a')), 1000, big), Z_DATA_ERROR);
    EXPECT_LE(big.total, 1000u);
}

TEST(InflateStream, AnOutputThatRefusesEndsTheInflate) {
    Counting out;
    out.acceptBytes = kInflatePieceBytes;
    const std::string payload(4 * kInflatePieceBytes, 'b');
    EXPECT_EQ(Inflate(Stream(payload), static_cast<uint32_t>(payload.size()), out), Z_ERRNO);
    EXPECT_EQ(out.total, kInflatePieceBytes);
}

TEST(InflateStream, ReadsOnlyTheBytesItWasGiven) {
    // The source holds a valid stream, but the record names fewer bytes of it: cut short, never read on.
    const std::string stream = Stream(std::string(300000, 'c'));
    MemorySource source(stream);
    Counting out;
    EXPECT_EQ(InflateStream(source, 0, static_cast<uint32_t>(stream.size() - 1), 300000, out), Z_DATA_ERROR);
    EXPECT_EQ(InflateStream(source, 1, static_cast<uint32_t>(stream.size()), 300000, out), Z_DATA_ERROR);
}

}  // namespace
