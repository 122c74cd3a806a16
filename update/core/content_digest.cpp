/*
 * Recognises SHA-256 digest texts and checks bytes against them. A hash text of 64 hexadecimal
 * digits is compared, ignoring case, with the lower-case digest the hasher produces; any other
 * text lets content through unchecked. LandingKey brings relative paths to one spelling so that
 * manifest and package entries meet under one key.
 */
#include "update/core/content_digest.h"

#include <algorithm>
#include <vector>

#include "update/core/sha256.h"

namespace {

bool IsHexDigit(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'); }

wchar_t Lower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

}  // namespace

bool IsContentDigest(const std::wstring& hash) {
    if (hash.size() != 64) return false;
    for (wchar_t c : hash)
        if (!IsHexDigit(c)) return false;
    return true;
}

bool ContentMatches(const std::wstring& hash, const std::string& content) {
    return !IsContentDigest(hash) || DigestMatches(hash, Sha256Hex(content));
}

bool DigestMatches(const std::wstring& hash, const std::string& hexDigest) {
    if (hexDigest.size() != hash.size()) return false;
    for (size_t i = 0; i < hash.size(); ++i)
        if (Lower(hash[i]) != static_cast<wchar_t>(hexDigest[i])) return false;
    return true;
}

std::string SourceDigest(ByteSource& source, const std::function<bool(size_t)>& piece) {
    Sha256 hash;
    // The buffer matches the source when that is under 1 MiB, so a 300-byte source is read in one
    // piece of 300. An empty source skips the loop and yields the digest of no bytes.
    std::vector<char> buffer(static_cast<size_t>(std::min<uint64_t>(source.Size(), 1 << 20)));
    for (uint64_t at = 0; at < source.Size();) {
        const size_t count = static_cast<size_t>(std::min<uint64_t>(buffer.size(), source.Size() - at));
        if (!source.ReadAt(at, buffer.data(), count)) return std::string();
        hash.Update(buffer.data(), count);
        at += count;
        if (piece && !piece(count)) return std::string();
    }
    return hash.HexDigest();
}

void AddDigests(const ManifestPayload& manifest, DigestIndex& index) {
    for (const auto& [name, entry] : manifest.entries)
        if (IsContentDigest(entry.hash)) index[LandingKey(entry.relativePath)] = entry.hash;
}

std::wstring LandingKey(const std::wstring& relativePath) {
    std::wstring key;
    for (wchar_t c : relativePath) {
        const wchar_t unified = c == L'\\' ? L'/' : c;
        // Backslashes become slashes, and leading or repeated slashes are dropped: "\bin//a.dll"
        // becomes "bin/a.dll".
        if (unified == L'/' && (key.empty() || key.back() == L'/')) continue;
        key += unified;
    }
    return key;
}
