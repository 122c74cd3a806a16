// Hash texts that are SHA-256 digests of a file's bytes, as our publisher writes them: the launcher checks
// every file it installs against such a text. Any other hash text is only a version name.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "update/core/manifest_format.h"
#include "update/core/package_format.h"
#include "update/core/sha256.h"
#include "update/core/stream_inflate.h"

// 64 hexadecimal digits, in either case.
bool IsContentDigest(const std::wstring& hash);

// Whether `content` may be installed for an entry with `hash`: its digest when the hash is one, any bytes
// otherwise.
bool ContentMatches(const std::wstring& hash, const std::string& content);
// Whether a computed digest (lower-case hexadecimal; empty when the system could not hash) is the one a
// content-digest `hash` names.
bool DigestMatches(const std::wstring& hash, const std::string& hexDigest);

// The SHA-256 of all `source` holds, read in pieces of up to 1 MiB; after each, `piece` hears its size and
// may stop the reading. Empty when stopped, when a read fails or when the system could not hash.
std::string SourceDigest(ByteSource& source, const std::function<bool(size_t)>& piece = nullptr);

// Where a file lands below the game folder, spelt one way: the manifests join folder and name with "\",
// the package joins them as they are (its folders end in "/").
std::wstring LandingKey(const std::wstring& relativePath);

// The hash texts of the files a manifest or package may install, by LandingKey.
using DigestIndex = std::map<std::wstring, std::wstring>;
// Adds the entries of `manifest` whose hash texts are digests.
void AddDigests(const ManifestPayload& manifest, DigestIndex& index);

// Hands inflated bytes on to `out` and hashes them on the way, so a file is checked before it is put in place.
class DigestingOutput : public InflateOutput {
public:
    explicit DigestingOutput(InflateOutput& out) : out_(out) {}
    bool Write(const void* bytes, size_t count) override {
        hash_.Update(bytes, count);
        return out_.Write(bytes, count);
    }
    std::string HexDigest() { return hash_.HexDigest(); }

private:
    InflateOutput& out_;
    Sha256 hash_;
};
