// The trees the publisher writes: the same as the single-threaded publisher wrote, whatever the
// threads do, and the same again when unchanged files are taken from an earlier publication.
#include <gtest/gtest.h>

#include "tests/publisher/publisher_fixture.h"
#include "update/core/container.h"

namespace {

// The digests of the sample game's tree as the single-threaded publisher wrote it, kept as the
// reference for every later publisher.
std::string ReferenceTree() { return ReadBytes(Below(KF_PUBLISHER_FIXTURES, "sample_tree.txt")); }

TEST_F(PublisherTest, TreeIsTheReferenceTreeOnAnyNumberOfThreads) {
    MakeSampleGame();
    for (unsigned threads : {1u, 2u, 7u}) {
        PublishOptions options = Options(root_ / ("out" + std::to_string(threads)));
        options.threads = threads;
        const PublishSummary summary = PublishWith(options);
        EXPECT_EQ(TreeDigests(options.out), ReferenceTree()) << threads << " threads";
        EXPECT_EQ(summary.mainFiles, 7);
        EXPECT_EQ(summary.specialFiles, 2);
        EXPECT_EQ(summary.reusedFiles, 0);
    }
}

class Incremental : public PublisherTest {
protected:
    // A patch: one file changed, one added, one gone.
    void ChangeGame() {
        Put("big/text.txt", TextLines(5 << 20, 4));
        Put("data/new.txt", "new");
        fs::remove(Below(game_, "root.ini"));
    }
    PublishOptions Second(const fs::path& out) const {
        PublishOptions options = Options(out);
        options.packVersion = L"pack20261213";
        options.manifest1Version = L"main00000003";
        return options;
    }
};

TEST_F(Incremental, TreeEqualsAFreshPublicationAndOnlyChangedFilesAreCompressed) {
    MakeSampleGame();
    PublishTo(out_);
    ChangeGame();
    PublishOptions incremental = Second(root_ / "incremental");
    incremental.previous = out_;
    const PublishSummary summary = PublishWith(incremental);
    PublishWith(Second(root_ / "fresh"));
    EXPECT_EQ(TreeDigests(incremental.out), TreeDigests(root_ / "fresh"));
    EXPECT_EQ(summary.reusedFiles, 7);  // all but the changed and the new file
}

// The usual case: the operator publishes each version into the one tree the server serves.
TEST_F(Incremental, PublishingIntoThePreviousTreeLeavesWhatTwoFreshPublicationsLeave) {
    MakeSampleGame();
    PublishTo(out_);
    const fs::path fresh = root_ / "fresh";
    PublishTo(fresh);
    ChangeGame();
    PublishOptions incremental = Second(out_);
    incremental.previous = out_;
    EXPECT_EQ(PublishWith(incremental).reusedFiles, 7);
    PublishWith(Second(fresh));
    EXPECT_EQ(TreeDigests(out_), TreeDigests(fresh));
}

// A previous payload is taken only when it inflates to exactly the file's bytes; otherwise the file is
// compressed again and the tree is still right.
TEST_F(Incremental, DamagedPreviousPayloadsAreCompressedAgain) {
    MakeSampleGame();
    PublishTo(out_);
    const fs::path text = Below(out_, "big/text.txt8a5dd650");
    fs::resize_file(text, fs::file_size(text) - 1);
    fs::remove(Below(out_, "big/noise.bina5f57ff2"));
    std::string header = ReadBytes(Below(out_, "data/a.txt2cf29824"));
    header[0] = 9;  // declares 9 bytes for a file of 5
    WriteBytes(Below(out_, "data/a.txt2cf29824"), header);
    std::string mixed = ReadBytes(Below(out_, "big/mixed.binc61072f0"));
    mixed[mixed.size() / 2] ^= 0x20;  // the same length, another content
    WriteBytes(Below(out_, "big/mixed.binc61072f0"), mixed);

    PublishOptions incremental = Options(root_ / "incremental");
    incremental.previous = out_;
    EXPECT_EQ(PublishWith(incremental).reusedFiles, 5);
    EXPECT_EQ(TreeDigests(incremental.out), ReferenceTree());
}

TEST_F(Incremental, APreviousTreeWithoutManifestsIsRefused) {
    MakeSampleGame();
    PublishOptions options = Options(out_);
    options.previous = root_ / "nowhere";
    ExpectRefused(options, "no readable manifest");
}

}  // namespace
