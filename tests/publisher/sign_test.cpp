// Keys and detached signatures: a signed tree carries a signature of the operator's key beside every
// object the launcher runs or trusts, and reading the tree back with the public key finds any object
// that is not what was signed.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/publisher/publisher_fixture.h"
#include "tools/publisher/sign.h"
#include "tools/publisher/verify.h"
#include "update/core/signature.h"

namespace {

// The fixture writes a fresh key pair and publishes the sample game. It then adds the hand-written
// texts the signer also covers, plus an upgrader kept outside the tree.
class SignedTree : public PublisherTest {
protected:
    void SetUp() override {
        PublisherTest::SetUp();
        std::string error;
        ASSERT_TRUE(WriteNewKeys(Keys(), error)) << error;
        MakeSampleGame();
        PublishTo(out_);
        WriteBytes(Below(out_, "js/1.0.0.8"), "var miniver = 'pack1212';");
        WriteBytes(Below(out_, "swf/config_as/betaVer.txt"), "beta-:2741");
        WriteBytes(Below(out_, "Kivo/dusk/official/app.ini"), "[version]\r\ncurrentversion=3.0.0.9\r\n");
        // The upgrader lies outside out_. Signing copies it to UpgraderPath(out_), as the first
        // test checks.
        WriteBytes(root_ / "upgrader.exe", Noise(70000, 9));
    }
    fs::path Keys() const { return root_ / "keys"; }
    bool Sign(std::string& error) {
        SignOptions options;
        options.key = Keys() / kPrivateKeyFile;
        options.out = out_;
        options.upgrader = root_ / "upgrader.exe";
        return SignTree(options, error);
    }
    // Verify returning true only means the check could run. Damage shows up in report.problems.
    VerifyReport Check(const fs::path& publicKey) {
        VerifyOptions options;
        options.root = out_;
        options.publicKey = publicKey;
        VerifyReport report;
        std::string error;
        EXPECT_TRUE(Verify(options, report, error)) << error;
        return report;
    }
};

TEST_F(SignedTree, EveryObjectTheLauncherRunsOrTrustsCarriesTheKeysSignature) {
    std::string error;
    ASSERT_TRUE(Sign(error)) << error;
    EXPECT_EQ(ReadBytes(UpgraderPath(out_)), ReadBytes(root_ / "upgrader.exe")) << "copied where the launcher asks";
    std::string publicKey;
    ASSERT_TRUE(ReadKeyFile(Keys() / kPublicKeyFile, kPublicKeyBytes, publicKey, error)) << error;
    std::vector<fs::path> objects;
    // SignedObjects lists the objects in the order the names are compared.
    ASSERT_TRUE(SignedObjects(out_, out_ / "miniver.ini", false, objects, error)) << error;
    std::vector<std::string> names;
    for (const fs::path& object : objects) {
        names.push_back(fs::relative(object, out_).generic_string());
        // Each signature sits beside its object with ".sig" appended. It covers the SHA-256 digest
        // of the object's bytes.
        const std::string signature = ReadBytes(object.string() + ".sig");
        EXPECT_EQ(signature.size(), kSignatureBytes) << names.back();
        EXPECT_TRUE(VerifyDigest(publicKey, Sha256Digest(ReadBytes(object)), signature)) << names.back();
    }
    EXPECT_EQ(names, (std::vector<std::string>{"zuRelease/zu.manifestmain0001", "zuRelease/zus.manifestplus0002",
                                               "zuReleasePack/zu.zippack1212", "miniver.ini", "js/1.0.0.8",
                                               "swf/config_as/betaVer.txt", "Kivo/dusk/official/app.ini",
                                               "Kivo/dusk/official/Kivodusk.exe"}));
    const VerifyReport report = Check(Keys() / kPublicKeyFile);
    // The message is only built when the expectation fails, so front() runs only on a non-empty
    // list.
    EXPECT_TRUE(report.problems.empty()) << report.problems.front();
}

TEST_F(SignedTree, ReadingBackWithThePublicKeyNamesEachObjectThatIsNotWhatWasSigned) {
    std::string error;
    ASSERT_TRUE(Sign(error)) << error;
    const struct {
        const char* change;
        std::string object;  // below the tree
        std::function<void(const fs::path&)> apply;
    } cases[] = {
        {"a byte appended", "zuReleasePack/zu.zippack1212",
         [](const fs::path& p) { WriteBytes(p, ReadBytes(p) + "x"); }},
        {"another version named", "miniver.ini",
         [](const fs::path& p) { WriteBytes(p, ReadBytes(p) + "[more]\r\n"); }},
        {"a hand-written text changed", "swf/config_as/betaVer.txt", [](const fs::path& p) { WriteBytes(p, "beta-:1"); }},
        {"a signature gone", "Kivo/dusk/official/Kivodusk.exe",
         [](const fs::path& p) { fs::remove(p.string() + ".sig"); }},
    };
    // Each case damages one object, and every problem reported must name that object.
    for (const auto& c : cases) {
        const fs::path object = Below(out_, c.object);
        const std::string before = ReadBytes(object);
        c.apply(object);
        const VerifyReport report = Check(Keys() / kPublicKeyFile);
        ASSERT_FALSE(report.problems.empty()) << c.change;
        for (std::string problem : report.problems) {
            // Windows paths are turned to "/" so they match the case's name.
            std::replace(problem.begin(), problem.end(), '\\', '/');
            EXPECT_NE(problem.find(c.object), std::string::npos) << c.change << ": " << problem;
        }
        // The object is restored and the tree signed again, which also rewrites the removed
        // ".sig", so the next case starts from a sound tree.
        WriteBytes(object, before);
        ASSERT_TRUE(Sign(error)) << error;
    }
    // A tree signed with one key is not another's.
    ASSERT_TRUE(WriteNewKeys(root_ / "other", error)) << error;
    // Under another key all eight signed objects fail.
    EXPECT_EQ(Check(root_ / "other" / kPublicKeyFile).problems.size(), 8u);
}

TEST_F(SignedTree, KeysAreNeverReplacedTheirOwnersAloneAndAKeyFileMustHoldAKey) {
#ifndef _WIN32
    // On POSIX systems the private key file must grant nothing to group or others, and its owner
    // must be able to read it.
    const fs::perms rights = fs::status(Keys() / kPrivateKeyFile).permissions();
    EXPECT_EQ(rights & (fs::perms::group_all | fs::perms::others_all), fs::perms::none) << "the private key is its owner's";
    EXPECT_NE(rights & fs::perms::owner_read, fs::perms::none);
#endif
    const std::string kept = ReadBytes(Keys() / kPrivateKeyFile);
    std::string error;
    // A second WriteNewKeys into the same folder fails, names the key file, and leaves its bytes
    // as they were.
    EXPECT_FALSE(WriteNewKeys(Keys(), error));
    EXPECT_NE(error.find(kPrivateKeyFile), std::string::npos) << error;
    EXPECT_EQ(ReadBytes(Keys() / kPrivateKeyFile), kept);
    // The three texts are empty, the kept key with its first two characters dropped, and the same
    // with "zz" put back in front. Each must make signing fail before any signature is written.
    for (const std::string& text : {std::string(""), kept.substr(2), "zz" + kept.substr(2)}) {
        WriteBytes(Keys() / kPrivateKeyFile, text);
        error.clear();
        EXPECT_FALSE(Sign(error)) << text;
        EXPECT_NE(error.find(kPrivateKeyFile), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(out_ / "miniver.ini.sig")) << "nothing is signed with no key";
    }
}

}  // namespace
