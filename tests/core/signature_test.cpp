/*
 * Checks package signing: a fresh key pair signs a SHA-256 digest that verifies only against that
 * digest and public key, signatures made earlier by two implementations verify in this build, a
 * signature's URL is built from its object's URL, and hex text decodes strictly. Flipped, Trimmed
 * and SigningFixture build the inputs, and no test shares state with another.
 */
#include "update/core/signature.h"

#include <gtest/gtest.h>

#include "tests/core/fixtures.h"

namespace {

// Takes the bytes by value and XORs the lowest bit of one byte, so the caller's string is
// untouched; index must be inside the string, and 0x41 becomes 0x40.
std::string Flipped(std::string bytes, size_t index) {
    bytes[index] = static_cast<char>(bytes[index] ^ 0x01);
    return bytes;
}

// Strips any run of trailing CR and LF, so a key file saved with either line ending still decodes
// as hex.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

std::string SigningFixture(const std::string& name) { return ReadFixture("../signing/" + name); }

TEST(Signature, ASignatureHoldsForItsDigestAndKeyAndNothingElse) {
    const SigningKeys keys = NewSigningKeys();
    ASSERT_EQ(keys.privateKey.size(), kPrivateKeyBytes);
    ASSERT_EQ(keys.publicKey.size(), kPublicKeyBytes);
    // The public key is one prefix byte followed by 64 point bytes, and the private key's first 64
    // bytes must equal them, which ties the two halves of one pair together.
    EXPECT_EQ(keys.publicKey.substr(1), keys.privateKey.substr(0, 64)) << "the point is the pair's own";
    const std::string digest = Sha256Digest("the package's bytes");
    const std::string signature = SignDigest(keys.privateKey, digest);
    ASSERT_EQ(signature.size(), kSignatureBytes);
    EXPECT_TRUE(VerifyDigest(keys.publicKey, digest, signature));

    const SigningKeys other = NewSigningKeys();
    // Each row breaks one input. The 64-byte signature holds r in bytes 0 to 31 and s in bytes 32
    // to 63, so index 5 lands in r and index 63 in s.
    const struct {
        const char* what;
        std::string key, digest, signature;
    } refused[] = {
        {"another object's digest", keys.publicKey, Sha256Digest("the package's bytes!"), signature},
        {"a flipped bit in the digest", keys.publicKey, Flipped(digest, 31), signature},
        {"a flipped bit in r", keys.publicKey, digest, Flipped(signature, 5)},
        {"a flipped bit in s", keys.publicKey, digest, Flipped(signature, 63)},
        {"r and s swapped", keys.publicKey, digest, signature.substr(32) + signature.substr(0, 32)},
        {"another key", other.publicKey, digest, signature},
        {"a point off the curve", Flipped(keys.publicKey, 64), digest, signature},
        {"a compressed point's prefix", "\x02" + keys.publicKey.substr(1), digest, signature},
        {"no key", "", digest, signature},
        {"a signature cut short", keys.publicKey, digest, signature.substr(0, 63)},
        {"a signature with a byte more", keys.publicKey, digest, signature + "x"},
        {"an empty signature", keys.publicKey, digest, ""},
        {"all zeros", keys.publicKey, digest, std::string(kSignatureBytes, '\0')},
        {"a digest cut short", keys.publicKey, digest.substr(0, 31), signature},
    };
    for (const auto& c : refused) EXPECT_FALSE(VerifyDigest(c.key, c.digest, c.signature)) << c.what;
    // A private key one byte short, or a 31-byte digest, yields an empty string rather than a
    // signature.
    EXPECT_EQ(SignDigest(keys.privateKey.substr(1), digest), "") << "a malformed private key signs nothing";
    EXPECT_EQ(SignDigest(keys.privateKey, digest.substr(1)), "");
}

// The fixture's signatures were made once by each implementation (libcrypto and CNG): each build must
// take both, so a signing publisher and a checking launcher agree whichever system they run on.
TEST(Signature, TheFixtureKeysSignaturesHoldInEveryBuild) {
    // The fixture files hold hex text, which is decoded here into the raw bytes that the size
    // checks expect.
    const std::string publicKey = BytesOfHex(Trimmed(SigningFixture("operator.pub")));
    const std::string privateKey = BytesOfHex(Trimmed(SigningFixture("operator.key")));
    ASSERT_EQ(publicKey.size(), kPublicKeyBytes);
    ASSERT_EQ(privateKey.size(), kPrivateKeyBytes);
    const std::string digest = Sha256Digest(SigningFixture("message.txt"));
    for (const char* made : {"message.txt.libcrypto.sig", "message.txt.cng.sig"}) {
        const std::string signature = SigningFixture(made);
        ASSERT_EQ(signature.size(), kSignatureBytes) << made;
        EXPECT_TRUE(VerifyDigest(publicKey, digest, signature)) << made;
        // Byte 40 lies in s; a signature that verifies must fail once a single bit of it changes.
        EXPECT_FALSE(VerifyDigest(publicKey, digest, Flipped(signature, 40))) << made;
    }
    // This build's own signature is verified, not compared byte for byte with the fixture files.
    EXPECT_TRUE(VerifyDigest(publicKey, digest, SignDigest(privateKey, digest)));
}

// ".sig" goes before the first '?' or '#', or at the end when neither is present.
TEST(SignatureUrl, TheSignatureSitsBesideItsObjectBeforeAnyQuery) {
    const struct {
        std::wstring url, expected;
    } cases[] = {
        {L"http://h/zuReleasePack/zu.zippack0001", L"http://h/zuReleasePack/zu.zippack0001.sig"},
        {L"swf/config_as/betaVer.txt?123", L"swf/config_as/betaVer.txt.sig?123"},
        {L"http://h/app.ini#top", L"http://h/app.ini.sig#top"},
        {L"http://h/a?b=c?d", L"http://h/a.sig?b=c?d"},
    };
    for (const auto& c : cases) EXPECT_EQ(SignatureUrl(c.url), c.expected);
}

TEST(BytesOfHex, TakesEitherCaseAndRefusesAnythingElse) {
    EXPECT_EQ(BytesOfHex("00ff7Fa0"), std::string("\x00\xff\x7f\xa0", 4));
    // Odd length, a non-hex character, a space or a sign each make the whole result empty.
    for (const char* bad : {"abc", "0g", "0 ", "+1", "zz00"}) EXPECT_EQ(BytesOfHex(bad), "") << bad;
    EXPECT_EQ(BytesOfHex(""), "");
}

}  // namespace
