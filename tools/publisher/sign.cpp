/*
 * Handles the operator's signing keys and the signatures of the server tree. Keys live in hex text
 * files, either read back or newly generated. SignTree reads the private key, optionally copies
 * the upgrader into the tree, lists the objects from the versions in the miniver ini plus the js
 * files and whichever fixed files exist, and writes a "<object>.sig" for each one through Staging.
 * CheckSignatures reads each signature back and verifies it against the object's SHA-256 digest,
 * taken as raw bytes from the hash's hex form.
 */
#include "tools/publisher/sign.h"

#include <fstream>
#include <system_error>
#include <vector>

#include "update/core/sha256.h"
#include "update/core/signature.h"
#include "update/core/manifest_format.h"
#include "tools/publisher/game_files.h"
#include "tools/publisher/miniver.h"
#include "tools/publisher/staging.h"
#include "tools/publisher/whole_file.h"

namespace fs = std::filesystem;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Strips spaces, tabs, CR and LF from both ends; an all-blank text becomes empty.
std::string Trimmed(std::string text) {
    while (!text.empty() && IsBlank(text.back())) text.pop_back();
    size_t start = 0;
    while (start < text.size() && IsBlank(text[start])) ++start;
    return text.substr(start);
}

// Appends to the whole name instead of replacing the extension: "app.ini" becomes "app.ini.sig".
fs::path WithSig(const fs::path& object) { return fs::path(object.native() + fs::path(".sig").native()); }

// Widens each byte, applies TagOf, then narrows each wide character back to one byte.
std::string TagText(const std::string& version) {
    const std::wstring tag = TagOf(std::wstring(version.begin(), version.end()));
    return std::string(tag.begin(), tag.end());
}

// Every plain file below `folder`, when it exists; false when it cannot be read whole, since a file left
// out would go unsigned.
bool AddFilesBelow(const fs::path& folder, std::vector<fs::path>& objects) {
    std::error_code error;
    // A folder that does not exist adds nothing and counts as success; an error while checking for
    // it is a failure. Iteration stops at the first error, and existing .sig files are skipped so
    // signatures are never signed themselves.
    if (!fs::exists(folder, error)) return !error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error) && it->path().extension() != ".sig") objects.push_back(it->path());
    return !error;
}

// At most `limit` bytes of a small file (a key, a signature): a large or endless one is never read whole.
bool ReadSmall(const fs::path& path, size_t limit, std::string& text) {
    // Reads up to `limit` bytes and shrinks the text to what was read. The result says only
    // whether the file opened, so an empty file gives true with empty text.
    std::ifstream file(path, std::ios::binary);
    text.assign(limit, '\0');
    file.read(&text[0], static_cast<std::streamsize>(limit));
    text.resize(static_cast<size_t>(file.gcount()));
    return file.is_open();
}

bool SignObject(const std::string& privateKey, const fs::path& object, Staging& staging, std::string& error) {
    const std::string digest = FileDigest(object);
    // An unreadable object gives an empty digest and is never passed to SignDigest; both failures
    // share one message.
    const std::string signature = digest.empty() ? std::string() : SignDigest(privateKey, digest);
    if (signature.empty()) {
        error = "cannot sign " + Shown(object);
        return false;
    }
    return staging.WriteFile(WithSig(object), signature, error);
}

bool CopyUpgrader(const fs::path& from, const fs::path& out, Staging& staging, std::string& error) {
    // An empty upgrader file is rejected just like an unreadable one.
    const std::string bytes = ReadWholeFile(from);
    if (bytes.empty()) {
        error = "cannot read the upgrader " + Shown(from);
        return false;
    }
    std::error_code made;
    // The error is ignored here; a folder that could not be made shows up as WriteFile's failure.
    fs::create_directories(UpgraderPath(out).parent_path(), made);
    return staging.WriteFile(UpgraderPath(out), bytes, error);
}

}  // namespace

bool ReadKeyFile(const fs::path& path, size_t bytes, std::string& key, std::string& error) {
    std::string text;
    // ReadSmall's result is ignored: a missing file gives empty text, which then fails the length
    // check below.
    ReadSmall(path, 4096, text);
    key = BytesOfHex(Trimmed(text));
    // The decoded key must have exactly `bytes` bytes: a 32-byte key needs 64 hex digits.
    if (key.size() == bytes) return true;
    error = Shown(path) + " holds no key of " + std::to_string(bytes) + " bytes in hexadecimal";
    return false;
}

bool WriteNewKeys(const fs::path& folder, std::string& error) {
    std::error_code made;
    fs::create_directories(folder, made);
    // Checked before any key is generated, so an existing private key is never touched.
    if (fs::exists(folder / kPrivateKeyFile)) {
        error = Shown(folder / kPrivateKeyFile) + " exists: a key in use is never replaced";
        return false;
    }
    const SigningKeys keys = NewSigningKeys();
    if (keys.privateKey.empty()) {
        error = "the system made no key pair";
        return false;
    }
    Staging staging;
    const auto hex = [](const std::string& raw) {
        return HexOf(reinterpret_cast<const unsigned char*>(raw.data()), raw.size()) + "\n";
    };
    // The private key is written first, owner-only; if that write fails, the public key is not
    // written.
    return staging.WriteFile(folder / kPrivateKeyFile, hex(keys.privateKey), error, true) &&
           staging.WriteFile(folder / kPublicKeyFile, hex(keys.publicKey), error);
}

std::string FileDigest(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::string();
    Sha256 hash;
    // Reads 1 MiB pieces and also hashes the last, partial piece, whose read fails but reports a
    // count above 0. Only a stop at end of file gives a digest, so a read error mid-file gives
    // empty; an empty file gives the digest of no input.
    std::vector<char> piece(1 << 20);
    while (file.read(piece.data(), static_cast<std::streamsize>(piece.size())) || file.gcount() > 0)
        hash.Update(piece.data(), static_cast<size_t>(file.gcount()));
    return file.eof() ? BytesOfHex(hash.HexDigest()) : std::string();
}

fs::path UpgraderPath(const fs::path& out) { return out / "Kivo" / "dusk" / "official" / "Kivodusk.exe"; }

bool SignedObjects(const fs::path& root, const fs::path& miniver, bool debug, std::vector<fs::path>& objects,
                   std::string& error) {
    MiniverVersions versions;
    if (!ReadMiniver(miniver, debug, versions, error)) return false;
    const fs::path client = root / (debug ? "zuDebug" : "zuRelease");
    // These four are listed whether or not they exist, so a missing one later fails SignObject.
    // The fixed files below are added only when they are regular files.
    objects = {client / ("zu.manifest" + TagText(versions.manifest1)), client / ("zus.manifest" + TagText(versions.manifest2)),
               root / (debug ? "zuDebugPack" : "zuReleasePack") / ("zu.zip" + TagText(versions.pack)), miniver};
    if (!AddFilesBelow(root / "js", objects)) {
        error = "cannot list every file below " + Shown(root / "js");
        return false;
    }
    for (const fs::path& single : {root / "swf" / "config_as" / "betaVer.txt", root / "Kivo" / "dusk" / "official" / "app.ini",
                                   UpgraderPath(root)})
        if (std::error_code ignored; fs::is_regular_file(single, ignored)) objects.push_back(single);
    return true;
}

bool SignTree(const SignOptions& options, std::string& error) {
    std::string privateKey;
    if (!ReadKeyFile(options.key, kPrivateKeyBytes, privateKey, error)) return false;
    Staging staging;
    // Copied before the objects are listed, so the upgrader is present and gets signed.
    if (!options.upgrader.empty() && !CopyUpgrader(options.upgrader, options.out, staging, error)) return false;
    std::vector<fs::path> objects;
    const fs::path miniver = options.miniver.empty() ? options.out / "miniver.ini" : options.miniver;
    // Stops at the first failing signature; the ones already written stay committed.
    if (!SignedObjects(options.out, miniver, options.debug, objects, error)) return false;
    for (const fs::path& object : objects)
        if (!SignObject(privateKey, object, staging, error)) return false;
    return true;
}

void CheckSignatures(const std::vector<fs::path>& objects, const std::string& publicKey,
                     std::vector<std::string>& problems) {
    for (const fs::path& object : objects) {
        std::string signature;  // one byte more than a signature's, so a longer file does not pass as one
        // A signature file that cannot be opened is reported as missing.
        if (!ReadSmall(WithSig(object), kSignatureBytes + 1, signature)) problems.push_back(Shown(WithSig(object)) + ": missing");
        else if (!VerifyDigest(publicKey, FileDigest(object), signature))
            problems.push_back(Shown(WithSig(object)) + ": not the key's signature of its object");
    }
}
