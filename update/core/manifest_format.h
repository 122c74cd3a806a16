// The manifest payload: which resource files make up a version of the game client.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A version or hash text names its server object by its first 4 and last 4 characters (overlapping
// when shorter than 8). The text must have at least 4 characters.
std::wstring TagOf(const std::wstring& versionOrHash);

struct ManifestEntry {
    std::wstring name;
    std::wstring hash;
    uint32_t size = 0;
    int16_t folderIndex = 0;
    std::wstring tag;           // TagOf(hash)
    std::wstring relativePath;  // folder text + "\" + name

    std::wstring ServerPath() const { return relativePath + tag; }
    std::wstring DisplayText() const { return name + tag; }
};

// Orders names by their UTF-16 code units, whatever the width of wchar_t.
struct Utf16Less {
    bool operator()(const std::wstring& a, const std::wstring& b) const;
};

using ManifestEntries = std::map<std::wstring, ManifestEntry, Utf16Less>;

struct ManifestPayload {
    uint16_t formatWord = 0;
    uint32_t totalSize = 0;
    std::vector<std::wstring> folders;
    int16_t entryCount = 0;  // records in the payload; later records of one name replace earlier ones
    ManifestEntries entries;
};

// Parses a whole payload. On any refusal returns false with `problem` saying why: a text, count or
// record running past the end, a text of 512 bytes or more, a negative folder count, a hash shorter
// than 4 characters, a folder index out of range ("FolderIndex Out of Range! mFolderIdxCount = %d,idx=%d"),
// or a folder or name that would leave the game folder. Bytes after the last record are ignored.
bool ParseManifestPayload(const std::string& bytes, ManifestPayload& out, std::wstring& problem);

// One record as the writer takes it.
struct ManifestRecord {
    std::string name;  // ANSI (code page 936) bytes
    std::string hash;
    uint32_t size = 0;
    int16_t folderIndex = 0;
};

// The payload bytes for these values; texts are ANSI bytes.
std::string WriteManifestPayload(uint16_t formatWord, uint32_t totalSize, const std::vector<std::string>& folders,
                                 const std::vector<ManifestRecord>& records);

// A short string of the formats: u16 length and the bytes.
void AppendShortString(std::string& out, const std::string& bytes);
