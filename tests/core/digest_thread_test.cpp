#include "update/core/digest_thread.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Content(size_t size) {
    std::string content(size, '\0');
    for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 2654435761u) >> 13);
    return content;
}

void AddInPieces(DigestThread& digests, const std::string& content, size_t piece) {
    for (size_t at = 0; at < content.size(); at += piece) digests.Add(content.data() + at, std::min(piece, content.size() - at));
}

TEST(DigestThread, EachDigestIsOfWhatWasAddedSinceItsBeginWhateverWasLeftBefore) {
    // Longer than the queue holds, so the caller also waits for the thread; an abandoned digest before
    // each leaves pieces behind that must not count.
    const std::string contents[] = {"", "abc", Content(DigestThread::kQueueBytes * 2 + 12345), Content(65536)};
    DigestThread digests;
    for (const auto& content : contents) {
        digests.Begin();
        AddInPieces(digests, Content(3 << 20), 65536);
        digests.Begin();
        AddInPieces(digests, content, 65536);
        EXPECT_EQ(digests.Finish(), Sha256Hex(content)) << content.size();
    }
}

TEST(DigestThread, AnOutputHashesWhatItHandsOn) {
    class Kept : public InflateOutput {
    public:
        bool Write(const void* bytes, size_t count) override {
            kept.append(static_cast<const char*>(bytes), count);
            return true;
        }
        std::string kept;
    } kept;
    DigestThread digests;
    const std::string content = Content(1 << 20);
    ThreadDigestingOutput out(kept, digests);
    for (size_t at = 0; at < content.size(); at += 4096) out.Write(content.data() + at, 4096);
    EXPECT_EQ(kept.kept, content);
    EXPECT_EQ(out.HexDigest(), Sha256Hex(content));
}

}  // namespace
