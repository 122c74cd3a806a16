/*
 * Tests that DigestThread passes each Finish callback the SHA-256 hex digest of the pieces added
 * since the last Drop or Finish, in the order they came. A Pass callback gets the given text in
 * place of a digest. Drain returns the first failure a callback gave, and every later callback
 * still runs. Content makes repeatable bytes from a seed, and AddInPieces feeds them in 64 KiB
 * pieces, as a file read would.
 */
#include "update/core/digest_thread.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each byte depends on both its index and the seed, so different seeds give different content of
// the same size, and every run gives the same bytes.
std::string Content(size_t size, unsigned seed) {
    std::string content(size, '\0');
    for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>(((i + seed) * 2654435761u) >> 13);
    return content;
}

void AddInPieces(DigestThread& digests, const std::string& content) {
    // The last piece is shorter than the rest, and empty content adds nothing at all.
    const size_t piece = 65536;
    for (size_t at = 0; at < content.size(); at += piece)
        digests.Add(content.data() + at, std::min(piece, content.size() - at));
}

TEST(DigestThread, CommitsGetTheirRecordsDigestsInTheOrderTheRecordsCame) {
    // Larger than the queue holds (the caller waits for the thread), empty, passed by the caller, and
    // records dropped half-way whose pieces must not count.
    const std::string large = Content(DigestThread::kQueueBytes * 2 + 12345, 1), small = Content(5000, 2);
    std::vector<std::string> committed;
    DigestThread digests;
    auto keep = [&](const std::string& hexDigest) {
        committed.push_back(hexDigest);
        return Failure();
    };
    // This record is dropped, so none of its 3 MiB may reach any digest.
    AddInPieces(digests, Content(3 << 20, 3));
    digests.Drop();
    AddInPieces(digests, large);
    digests.Finish(keep);
    // The Finish after this Pass has nothing added, so it must give the digest of empty input.
    digests.Pass("passed", keep);
    digests.Finish(keep);
    AddInPieces(digests, Content(100000, 4));
    digests.Drop();
    AddInPieces(digests, small);
    digests.Finish(keep);
    EXPECT_FALSE(digests.Drain().Failed());
    EXPECT_EQ(committed, (std::vector<std::string>{Sha256Hex(large), "passed", Sha256Hex(""), Sha256Hex(small)}));
}

TEST(DigestThread, TheFirstFailedCommitIsKeptAndTheOthersStillRun) {
    DigestThread digests;
    int runs = 0;
    for (const wchar_t* what : {L"", L"first", L"second"}) {
        AddInPieces(digests, Content(2 << 20, 5));
        // Capturing what by value keeps each callback's own text after the loop has moved on.
        digests.Finish([&, what](const std::string&) {
            ++runs;
            return *what ? Fail(what, L"caption") : Failure();
        });
    }
    // The later "second" failure does not replace the first, yet runs counts all three callbacks.
    EXPECT_EQ(digests.Drain().what, L"first");
    EXPECT_EQ(digests.Failed().what, L"first");
    EXPECT_EQ(runs, 3);
}

}  // namespace
