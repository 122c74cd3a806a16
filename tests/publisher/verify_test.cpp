// Reading a published tree back: a sound tree matches object by object, and every kind of damage is
// reported against the object that carries it.
#include <gtest/gtest.h>

#include <functional>

#include "tests/publisher/publisher_fixture.h"
#include "tools/publisher/verify.h"
#include "update/core/container.h"

namespace {

// The game is published once into Pristine(), and each check works on a copy in out_, so a case
// can damage files freely.
class VerifyTree : public PublisherTest {
protected:
    void SetUp() override {
        PublisherTest::SetUp();
        MakeSampleGame();
        PublishTo(Pristine());
        fs::copy(Pristine(), out_, fs::copy_options::recursive);
    }
    VerifyReport Check() {
        VerifyOptions options;
        options.root = out_;
        VerifyReport report;
        std::string error;
        EXPECT_TRUE(Verify(options, report, error)) << error;
        return report;
    }
    // At `at` from the start, or from the end when negative.
    void FlipByte(const std::string& relative, int64_t at) {
        std::string bytes = ReadBytes(Below(out_, relative));
        // A negative position counts from the end: -100 flips bytes.size() - 100. XOR with 0x55
        // always changes the byte.
        bytes[at >= 0 ? size_t(at) : bytes.size() - size_t(-at)] ^= 0x55;
        WriteBytes(Below(out_, relative), bytes);
    }

    fs::path Pristine() const { return root_ / "pristine"; }
};

TEST_F(VerifyTree, ASoundTreeMatchesEveryObject) {
    const VerifyReport report = Check();
    EXPECT_TRUE(report.problems.empty()) << report.problems.front();
    EXPECT_TRUE(report.warnings.empty());
    // 2 + 9 + 1 + 9 = 21 objects are matched.
    EXPECT_EQ(report.objects, 2u + 9u + 1u + 9u);  // manifests, payloads, the package and its records
}

TEST_F(VerifyTree, EachDamageIsReportedAgainstItsObject) {
    struct Case {
        const char* damage;
        std::function<void()> apply;
        const char* object;  // every problem names it
    };
    const std::string package = "zuReleasePack/zu.zippack1212";
    const Case cases[] = {
        {"a payload's stream altered", [&] { FlipByte("big/noise.bina5f57ff2", -100); }, "big/noise.bina5f57ff2"},
        {"a payload gone", [&] { fs::remove(Below(out_, "deep/x/y/z.bin806c0a74")); }, "deep/x/y/z.bin806c0a74"},
        {"a payload cut short", [&] { fs::resize_file(Below(out_, "root.inidb814d85"), 12); }, "root.inidb814d85"},
        {"a payload of other content", [&] { WriteBytes(Below(out_, "data/a.txt2cf29824"), MakeContainer("HELLO")); },
         "data/a.txt2cf29824"},
        {"a record's stream altered", [&] { FlipByte(package, 1000); }, "record big/mixed.bin"},
        {"the package cut short", [&] { fs::resize_file(Below(out_, package), 3000000); }, package.c_str()},
        {"a manifest altered", [&] { FlipByte("zuRelease/zus.manifestplus0002", -3); }, "zus.manifestplus0002"},
    };
    // Each case restores the pristine copy first, so only that case's damage is present. Only the
    // first problem is checked for the object's name.
    for (const Case& c : cases) {
        fs::remove_all(out_);
        fs::copy(Pristine(), out_, fs::copy_options::recursive);
        c.apply();
        const VerifyReport report = Check();
        ASSERT_FALSE(report.problems.empty()) << c.damage;
        // Record damage is named by the file it holds, "record big/mixed.bin", rather than by the
        // package.
        EXPECT_NE(report.problems.front().find(c.object), std::string::npos) << c.damage << ": " << report.problems.front();
    }
}

// Without miniver.ini, Verify itself fails instead of filling a report.
TEST_F(VerifyTree, ATreeWithoutItsMiniverIniCannotBeChecked) {
    fs::remove(out_ / "miniver.ini");
    VerifyOptions options;
    options.root = out_;
    VerifyReport report;
    std::string error;
    EXPECT_FALSE(Verify(options, report, error));
    EXPECT_NE(error.find("miniver.ini"), std::string::npos) << error;
}

}  // namespace
