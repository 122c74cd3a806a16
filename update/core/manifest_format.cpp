/*
 * Reads and writes the manifest payload. A u16 format word and u32 total size come first, then the
 * folder table, then a record count and each record's name, hash, size and folder index. The
 * parser reads this through ByteCursor, checks each record, and derives its tag and its path below
 * the game folder.
 */
#include "update/core/manifest_format.h"

#include "base/core/short_string.h"
#include "base/core/text.h"
#include "update/core/container.h"
#include "update/core/path_safety.h"

// For example, a hash "0123456789" gives the tag "01236789".
std::wstring TagOf(const std::wstring& text) { return text.substr(0, 4) + text.substr(text.size() - 4); }

bool Utf16Less::operator()(const std::wstring& a, const std::wstring& b) const {
    // With a 2-byte wchar_t the strings already hold UTF-16 units, so plain comparison is UTF-16
    // order.
    if (sizeof(wchar_t) == 2) return a < b;
    // A character above the basic plane is, in UTF-16, a high surrogate (0xD800-0xDBFF) first.
    auto unit = [](wchar_t c) -> uint32_t {
        const uint32_t code = static_cast<uint32_t>(c);
        // For example, U+1F600 maps to 0xD83D, so it sorts below U+E000, as its UTF-16 form does.
        return code >= 0x10000 ? 0xD800 + ((code - 0x10000) >> 10) : code;
    };
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i) {
        if (a[i] == b[i]) continue;
        const uint32_t ua = unit(a[i]), ub = unit(b[i]);
        if (ua != ub) return ua < ub;
        return a[i] < b[i];  // same high surrogate: the low surrogates keep code point order
    }
    // When one string is a prefix of the other, the shorter one sorts first.
    return a.size() < b.size();
}

namespace {

// The two bytes are taken as two's complement, so 0xFFFF reads as -1.
bool ReadI16(ByteCursor& cursor, int16_t& value) {
    uint16_t raw = 0;
    if (!cursor.ReadU16(raw)) return false;
    value = static_cast<int16_t>(raw);
    return true;
}

// The fields are read in the writer's order. All checks happen before the derived fields are
// filled, so a refused entry never gets a path.
bool ReadEntry(ByteCursor& cursor, const ManifestPayload& manifest, ManifestEntry& entry, std::wstring& problem) {
    if (!ReadShortString(cursor, entry.name) || !ReadShortString(cursor, entry.hash) || !cursor.ReadU32(entry.size) ||
        !ReadI16(cursor, entry.folderIndex)) {
        problem = L"Manifest record cut short or with an over-long text";
        return false;
    }
    const int folderCount = static_cast<int>(manifest.folders.size());
    // This check must come before folders[entry.folderIndex] below. A negative or too-large index
    // would otherwise read outside the vector.
    if (entry.folderIndex < 0 || entry.folderIndex >= folderCount) {
        problem = FormatText(L"FolderIndex Out of Range! mFolderIdxCount = %d,idx=%d", folderCount, entry.folderIndex);
        return false;
    }
    // TagOf takes the first 4 and last 4 characters, so it needs at least 4.
    if (entry.hash.size() < 4) {
        problem = L"Manifest hash shorter than 4 characters: " + entry.name;
        return false;
    }
    if (!IsSafeRelativePath(entry.name)) {
        problem = L"Manifest file name outside the game folder: " + entry.name;
        return false;
    }
    entry.tag = TagOf(entry.hash);
    // The path joins with a backslash. That is why ReadFolders strips a trailing '/', so that
    // "data/" and "a.pak" give "data\a.pak".
    entry.relativePath = manifest.folders[entry.folderIndex] + L"\\" + entry.name;
    return true;
}

bool ReadFolders(ByteCursor& cursor, ManifestPayload& out, std::wstring& problem) {
    int16_t folderCount = 0;
    // The count is signed on disk, so a value read as negative is refused rather than looped over.
    if (!ReadI16(cursor, folderCount) || folderCount < 0) {
        problem = L"Manifest folder count missing or negative";
        return false;
    }
    for (int i = 0; i < folderCount; ++i) {
        std::wstring text, folder;
        if (!ReadShortString(cursor, text)) {
            problem = L"Manifest folder text cut short or over-long";
            return false;
        }
        if (!NormalizeFolderText(text, folder)) {
            problem = L"Manifest folder outside the game folder: " + text;
            return false;
        }
        // Manifest folders are joined to names with a separator of their own.
        if (!folder.empty() && folder.back() == L'/') folder.pop_back();
        out.folders.push_back(folder);
    }
    return true;
}

}  // namespace

bool ParseManifestPayload(const std::string& bytes, ManifestPayload& out, std::wstring& problem) {
    // Parsing works on a local copy, and `out` is replaced only at the end. A refused payload
    // leaves `out` as it was.
    ManifestPayload manifest;
    ByteCursor cursor(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (!cursor.ReadU16(manifest.formatWord) || !cursor.ReadU32(manifest.totalSize)) {
        problem = L"Manifest header cut short";
        return false;
    }
    if (!ReadFolders(cursor, manifest, problem)) return false;
    if (!ReadI16(cursor, manifest.entryCount)) {
        problem = L"Manifest entry count missing";
        return false;
    }
    // A negative entryCount skips the loop and gives a manifest with no entries.
    for (int i = 0; i < manifest.entryCount; ++i) {
        ManifestEntry entry;
        if (!ReadEntry(cursor, manifest, entry, problem)) return false;
        // Entries are keyed by name alone. Two records of the same name in different folders
        // therefore keep only the later one.
        manifest.entries[entry.name] = std::move(entry);
    }
    out = std::move(manifest);
    return true;
}

void AppendShortString(std::string& out, const std::string& bytes) {
    // The length is written without a terminator, matching what ReadShortString reads back.
    AppendU16(out, static_cast<uint16_t>(bytes.size()));
    out += bytes;
}

// This is the inverse of ParseManifestPayload, and the counts are written as u16.
std::string WriteManifestPayload(uint16_t formatWord, uint32_t totalSize, const std::vector<std::string>& folders,
                                 const std::vector<ManifestRecord>& records) {
    std::string out;
    AppendU16(out, formatWord);
    AppendU32(out, totalSize);
    AppendU16(out, static_cast<uint16_t>(folders.size()));
    for (const auto& folder : folders) AppendShortString(out, folder);
    AppendU16(out, static_cast<uint16_t>(records.size()));
    for (const auto& record : records) {
        AppendShortString(out, record.name);
        AppendShortString(out, record.hash);
        AppendU32(out, record.size);
        // A negative index is written as its two's-complement pattern, which ReadI16 turns back
        // into the same value.
        AppendU16(out, static_cast<uint16_t>(record.folderIndex));
    }
    return out;
}
