/*
 * Reads and writes the package layout: a 6-byte header, then file records, then two manifest
 * blobs, then the folder table. PackageCursor reads through a ByteSource and checks each read
 * against the source's end. PackageWriter writes records in sequence, then the manifests and
 * folder table, and finally seeks back to fill the header.
 */
#include "update/core/package_format.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/core/short_string.h"
#include "update/core/container.h"
#include "update/core/manifest_format.h"
#include "update/core/path_safety.h"

bool MemorySource::ReadAt(uint64_t offset, void* out, size_t count) {
    // The bound is tested as count > size - offset, so an offset near the top of the range cannot
    // overflow.
    if (offset > bytes_.size() || count > bytes_.size() - offset) return false;
    if (count) std::memcpy(out, bytes_.data() + offset, count);
    return true;
}

bool PackageCursor::ReadI16(int16_t& value) {
    uint8_t raw[2];
    if (!source_.ReadAt(position_, raw, 2)) return false;
    // Little-endian, low byte first.
    value = static_cast<int16_t>(raw[0] | (raw[1] << 8));
    position_ += 2;
    return true;
}

bool PackageCursor::ReadU32(uint32_t& value) {
    uint8_t raw[4];
    if (!source_.ReadAt(position_, raw, 4)) return false;
    // Decoding through ByteCursor keeps the byte order identical to the manifest reader's.
    ByteCursor cursor(raw, 4);
    cursor.ReadU32(value);
    position_ += 4;
    return true;
}

bool PackageCursor::ReadText(std::wstring& text) {
    // The buffer fits the longest accepted text. Its length is read first, so an over-long one is
    // refused before any more bytes are read.
    uint8_t raw[2 + kMaxShortStringBytes];
    if (!source_.ReadAt(position_, raw, 2)) return false;
    const size_t length = raw[0] | (raw[1] << 8);
    if (length > kMaxShortStringBytes || !source_.ReadAt(position_ + 2, raw + 2, length)) return false;
    ByteCursor cursor(raw, 2 + length);
    if (!ReadShortString(cursor, text)) return false;
    // The position moves only after the whole text has read, so a failed read leaves the cursor in
    // place.
    position_ += 2 + length;
    return true;
}

bool PackageCursor::ReadBytes(uint32_t count, std::string& out) {
    // Both the inflate cap and the end of the source are checked before allocating. A corrupt
    // length therefore cannot request a huge buffer, and a failed allocation returns false.
    if (count > kMaxInflatedBytes || position_ > source_.Size() || count > source_.Size() - position_) return false;
    std::string bytes;
    try {
        bytes.resize(count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (count && !source_.ReadAt(position_, &bytes[0], count)) return false;
    out = std::move(bytes);
    position_ += count;
    return true;
}

bool PackageCursor::Skip(uint32_t count) {
    if (position_ > source_.Size() || count > source_.Size() - position_) return false;
    position_ += count;
    return true;
}

bool ReadPackageHeader(ByteSource& source, PackageHeader& header) {
    PackageCursor cursor(source, 0);
    // The header is an i16 record count, then the u32 offset of the folder table.
    return cursor.ReadI16(header.recordCount) && cursor.ReadU32(header.folderTableOffset);
}

bool ReadPackageFolders(PackageCursor& cursor, std::vector<std::wstring>& folders) {
    int16_t count = 0;
    if (!cursor.ReadI16(count) || count < 0) return false;
    std::vector<std::wstring> read;
    for (int i = 0; i < count; ++i) {
        std::wstring text, folder;
        if (!cursor.ReadText(text) || !NormalizeFolderText(text, folder)) return false;
        read.push_back(folder);
    }
    folders = std::move(read);
    return true;
}

bool ReadRecordHeader(PackageCursor& cursor, PackageRecord& record) {
    if (!cursor.ReadI16(record.folderIndex) || !cursor.ReadText(record.name) || !cursor.ReadU32(record.inflatedLength) ||
        !cursor.ReadU32(record.compressedLength))
        return false;
    // The data starts right after the header. InflateRecord or the stage can use this offset after
    // the cursor has moved on.
    record.dataOffset = cursor.Position();
    return true;
}

bool ReadManifestBlob(PackageCursor& cursor, std::wstring& tag, std::string& container) {
    uint32_t inflated = 0, compressed = 0;
    if (!cursor.ReadText(tag) || !cursor.ReadU32(inflated) || !cursor.ReadU32(compressed)) return false;
    std::string stream;
    if (!cursor.ReadBytes(compressed, stream)) return false;
    container.clear();
    // The container is rebuilt as the two lengths followed by the stream, the same form
    // MakeContainer writes in AddFile.
    AppendU32(container, inflated);
    AppendU32(container, compressed);
    container += stream;
    return true;
}

PackageWriter::PackageWriter(std::ostream& out) : out_(out), start_(out.tellp()) {
    // Six zero bytes, an i16 record count plus a u32 offset, keep the first record at
    // kPackageRecordsOffset.
    out_.write("\0\0\0\0\0\0", kPackageRecordsOffset);  // the header, filled in by Finish
}

void PackageWriter::AddFile(int16_t folderIndex, const std::string& name, const std::string& content) {
    std::string record;
    AppendU16(record, static_cast<uint16_t>(folderIndex));
    AppendShortString(record, name);
    record += MakeContainer(content);  // the two lengths, then the stream
    out_.write(record.data(), static_cast<std::streamsize>(record.size()));
    ++records_;
}

bool PackageWriter::AddCompressedFile(int16_t folderIndex, const std::string& name, uint32_t inflatedLength,
                                      uint32_t compressedLength, std::istream& stream) {
    std::string header;
    AppendU16(header, static_cast<uint16_t>(folderIndex));
    AppendShortString(header, name);
    AppendU32(header, inflatedLength);
    AppendU32(header, compressedLength);
    out_.write(header.data(), static_cast<std::streamsize>(header.size()));
    // The copy buffer is at most 1 MiB, and smaller when the stream is shorter.
    std::string piece(std::min<uint32_t>(compressedLength, 1u << 20), '\0');
    for (uint32_t left = compressedLength; left > 0;) {
        const uint32_t take = std::min<uint32_t>(left, static_cast<uint32_t>(piece.size()));
        if (!stream.read(&piece[0], take)) return false;
        out_.write(piece.data(), take);
        left -= take;
    }
    ++records_;
    return true;
}

bool PackageWriter::Finish(const std::vector<std::string>& folders, const std::string& mainTag,
                           const std::string& mainContainer, const std::string& specialTag,
                           const std::string& specialContainer) {
    // The manifests go directly after the last record, which is where ReadDigests looks for them.
    std::string tail;
    AppendShortString(tail, mainTag);
    tail += mainContainer;
    AppendShortString(tail, specialTag);
    tail += specialContainer;
    out_.write(tail.data(), static_cast<std::streamsize>(tail.size()));
    const std::streampos tableAt = out_.tellp();
    // The offset is measured from where the writer started, so the package may begin partway into
    // a larger stream.
    if (static_cast<uint64_t>(tableAt - start_) > UINT32_MAX) return false;
    std::string table;
    AppendU16(table, static_cast<uint16_t>(folders.size()));
    for (const auto& folder : folders) AppendShortString(table, folder);
    out_.write(table.data(), static_cast<std::streamsize>(table.size()));
    const std::streampos end = out_.tellp();

    std::string header;
    AppendU16(header, records_);
    AppendU32(header, static_cast<uint32_t>(tableAt - start_));
    // The header is filled in last because the record count and table offset are only known now.
    // Seeking back to `end` leaves the stream positioned after the package.
    out_.seekp(start_);
    out_.write(header.data(), static_cast<std::streamsize>(header.size()));
    out_.seekp(end);
    return true;
}
