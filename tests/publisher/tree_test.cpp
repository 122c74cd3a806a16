// The trees the publisher writes: the same as the publisher wrote before it compressed in parallel,
// whatever the threads do.
#include <gtest/gtest.h>

#include "tests/publisher/publisher_fixture.h"

namespace {

// The digests of the sample game's tree as the single-threaded publisher wrote it, kept as the
// reference for every later publisher.
std::string ReferenceTree() { return ReadBytes(Below(KF_PUBLISHER_FIXTURES, "sample_tree.txt")); }

TEST_F(PublisherTest, TreeIsByteForByteTheReferenceTree) {
    MakeSampleGame();
    PublishTo(out_);
    const std::string tree = TreeDigests(out_);
    EXPECT_EQ(tree, ReferenceTree()) << tree;
}

}  // namespace
