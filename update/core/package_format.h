// The full package: every resource file of a version and its two manifests in one file, read record
// by record from wherever it is stored, never whole.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

// Random access to the stored package.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t Size() const = 0;
    // Exactly `count` bytes at `offset`, or false.
    virtual bool ReadAt(uint64_t offset, void* out, size_t count) = 0;
};

class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
    uint64_t Size() const override { return bytes_.size(); }
    bool ReadAt(uint64_t offset, void* out, size_t count) override;

private:
    std::string bytes_;
};

// A read position in a ByteSource; every read checks the end.
class PackageCursor {
public:
    PackageCursor(ByteSource& source, uint64_t position) : source_(source), position_(position) {}

    uint64_t Position() const { return position_; }
    void MoveTo(uint64_t position) { position_ = position; }
    bool ReadI16(int16_t& value);
    bool ReadU32(uint32_t& value);
    bool ReadText(std::wstring& text);  // a short string
    // `count` bytes into `out`, refused past the end or over the inflate limit.
    bool ReadBytes(uint32_t count, std::string& out);
    bool Skip(uint32_t count);

private:
    ByteSource& source_;
    uint64_t position_;
};

struct PackageHeader {
    int16_t recordCount = 0;  // 0 or less: none
    uint32_t folderTableOffset = 0;
};
constexpr uint64_t kPackageRecordsOffset = 6;

bool ReadPackageHeader(ByteSource& source, PackageHeader& header);

// The folder table at the cursor; false when cut short, negative or with an unsafe folder.
bool ReadPackageFolders(PackageCursor& cursor, std::vector<std::wstring>& folders);

struct PackageRecord {
    int16_t folderIndex = 0;
    std::wstring name;
    uint32_t inflatedLength = 0;
    uint32_t compressedLength = 0;
    uint64_t dataOffset = 0;
};

// The record's header; the cursor is left on its data.
bool ReadRecordHeader(PackageCursor& cursor, PackageRecord& record);

// A manifest blob: its tag, and its container (the two lengths and the stream) byte for byte.
bool ReadManifestBlob(PackageCursor& cursor, std::wstring& tag, std::string& container);

// Writes a package to a seekable stream, one file at a time: AddFile for each record, then Finish.
class PackageWriter {
public:
    explicit PackageWriter(std::ostream& out);
    // Texts are ANSI bytes.
    void AddFile(int16_t folderIndex, const std::string& name, const std::string& content);
    // A record whose zlib stream is made already: `compressedLength` bytes taken from `stream` in pieces,
    // so that a large file is never held whole. False when `stream` runs short.
    bool AddCompressedFile(int16_t folderIndex, const std::string& name, uint32_t inflatedLength,
                           uint32_t compressedLength, std::istream& stream);
    // False when the folder table would lie beyond what its 32-bit offset can point at.
    bool Finish(const std::vector<std::string>& folders, const std::string& mainTag, const std::string& mainContainer,
                const std::string& specialTag, const std::string& specialContainer);

private:
    std::ostream& out_;
    std::streampos start_;
    uint16_t records_ = 0;
};
