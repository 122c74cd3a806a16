/*
 * Produces and reuses the compressed payloads that the publisher writes for each game file.
 * CompressFile writes a zero header to a staging temporary, streams the source through ReadPieces
 * into SHA-256 and a Deflater, then seeks back to write the real lengths and commits the file
 * under a name tagged with the digest. SameContent checks an earlier payload by inflating it
 * alongside the source, and ReusePayload then links or copies that payload into place instead of
 * compressing again. Lengths are held in 32 bits, so sizes of 4 GiB or more are refused.
 */
#include "tools/publisher/file_pass.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

#include "update/core/container.h"
#include "update/core/manifest_format.h"
#include "update/core/sha256.h"
#include "tools/publisher/stored_stream.h"
#include "tools/publisher/zlib_stream.h"

namespace fs = std::filesystem;

namespace {

// One MiB is read at a time, so memory use stays fixed whatever the size of the file.
constexpr size_t kReadPiece = 1 << 20;

// Refused means the callback said stop; Unreadable means the open failed or the stream failed
// before its end.
enum class ReadResult { Done, Unreadable, Refused };

// Hands the file to `piece` in pieces; counts what was read.
ReadResult ReadPieces(const fs::path& source, uint64_t& read, const std::function<bool(const uint8_t*, size_t)>& piece) {
    std::ifstream in(source, std::ios::binary);
    if (!in) return ReadResult::Unreadable;
    std::vector<uint8_t> buffer(kReadPiece);
    read = 0;
    // A short final read still leaves its tail in gcount before eof ends the loop, and a read of
    // zero bytes is never passed on.
    while (in) {
        in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
        const size_t got = static_cast<size_t>(in.gcount());
        read += got;
        if (got && !piece(buffer.data(), got)) return ReadResult::Refused;
    }
    // eof tells reaching the end apart from a read error, which also leaves the stream false.
    return in.eof() ? ReadResult::Done : ReadResult::Unreadable;
}

// The casts truncate, so CompressInto checks that both lengths fit before it writes the real
// header.
std::string ContainerHeader(uint64_t inflated, uint64_t compressed) {
    std::string header;
    AppendU32(header, static_cast<uint32_t>(inflated));
    AppendU32(header, static_cast<uint32_t>(compressed));
    return header;
}

// The stream after a header to be filled in once the lengths are known.
bool CompressInto(std::ofstream& container, const GameFile& file, Progress* progress, FileOutcome& outcome) {
    // Each piece is hashed, counted for progress and deflated, and the sink writes compressed
    // output straight after the placeholder header.
    Sha256 hash;
    Deflater deflater;
    const ZlibSink sink = [&](const uint8_t* data, size_t size) {
        container.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        return static_cast<bool>(container);
    };
    uint64_t read = 0;
    const ReadResult result = ReadPieces(file.source, read, [&](const uint8_t* data, size_t size) {
        hash.Update(data, size);
        if (progress) progress->AddBytes(size);
        // read is already updated for this piece, so deflating stops as soon as the count passes
        // UINT32_MAX.
        return read <= UINT32_MAX && deflater.Add(data, size, sink);
    });
    if (result == ReadResult::Unreadable) {
        outcome.error = "cannot read " + Shown(file.source);
        return false;
    }
    // Finish flushes the remaining deflate output only when the whole file was read.
    const bool finished = result == ReadResult::Done && deflater.Finish(sink);
    // This is checked even when not finished, so an oversized file gets its size message rather
    // than a plain failure.
    if (read > UINT32_MAX || deflater.Out() > UINT32_MAX) {
        outcome.error = Shown(file.source) + ": 4 GiB or more, which the formats cannot describe";
        return false;
    }
    // A failed sink write leaves the error empty, and CompressFile then fills in "cannot write".
    if (!finished) return false;
    outcome.hash = hash.HexDigest();
    if (outcome.hash.empty()) {  // the system could not hash: a payload without its digest is never written
        outcome.error = Shown(file.source) + ": cannot compute its SHA-256";
        return false;
    }
    outcome.size = static_cast<uint32_t>(read);
    outcome.compressedLength = static_cast<uint32_t>(deflater.Out());
    const std::string header = ContainerHeader(read, deflater.Out());
    // Overwrites the zero header written first with the real lengths.
    container.seekp(0);
    container.write(header.data(), static_cast<std::streamsize>(header.size()));
    return static_cast<bool>(container);
}

}  // namespace

// An empty hash gives the untagged name, which is used for the staging temporary before the digest
// is known.
fs::path PayloadPath(const fs::path& out, const GameFile& file, const std::string& hash) {
    const std::wstring tag = hash.empty() ? std::wstring() : TagOf(std::wstring(hash.begin(), hash.end()));
    return out / PathOf(file.folder) / PathOf(file.name + tag);
}

FileOutcome CompressFile(const GameFile& file, const fs::path& out, Staging& staging, Progress* progress) {
    FileOutcome outcome;
    const fs::path temporary = staging.Temporary(PayloadPath(out, file, std::string()));
    std::ofstream container(temporary, std::ios::binary | std::ios::trunc);
    const std::string header = ContainerHeader(0, 0);
    container.write(header.data(), static_cast<std::streamsize>(header.size()));
    // The zero header holds the place of the lengths, which are unknown until compression ends.
    const bool written = container && CompressInto(container, file, progress, outcome);
    container.close();
    // The state is checked after close too, because flushing on close can fail.
    if (!written || !container) {
        if (outcome.error.empty()) outcome.error = "cannot write " + Shown(temporary);
        return outcome;
    }
    outcome.payload = PayloadPath(out, file, outcome.hash);
    staging.Commit(temporary, outcome.payload, outcome.error);
    return outcome;
}

// True only when the payload is sound, its inflated length equals file.size, each inflated piece
// matches the next source bytes, and nothing of the source is left over; compressedLength is then
// ready for ReusePayload.
bool SameContent(const GameFile& file, const PreviousEntry& entry, Progress& progress, uint32_t& compressedLength) {
    std::ifstream payload, content(file.source, std::ios::binary);
    uint32_t inflated = 0;
    if (OpenContainer(entry.payload, payload, inflated, compressedLength) != ContainerState::Sound ||
        inflated != file.size || !content)
        return false;
    std::vector<char> expected;
    const bool same = InflateStored(payload, compressedLength, inflated, [&](const uint8_t* data, size_t size) {
        // Resizing to each piece makes every read the same size as the piece it is compared with.
        expected.resize(size);
        progress.AddBytes(size);
        return content.read(expected.data(), static_cast<std::streamsize>(size)) &&
               std::memcmp(expected.data(), data, size) == 0;
    });
    // Peeking at eof rules out a source file that has grown past the recorded size.
    return same && content.peek() == std::char_traits<char>::eof();
}

FileOutcome ReusePayload(const GameFile& file, const PreviousEntry& entry, uint32_t compressedLength, const fs::path& out,
                         Staging& staging) {
    FileOutcome outcome;
    outcome.hash = entry.hash;
    outcome.size = entry.size;
    outcome.compressedLength = compressedLength;
    outcome.payload = PayloadPath(out, file, entry.hash);
    outcome.reused = true;
    std::error_code ec;
    // When the earlier payload already is the target file, there is nothing to stage.
    if (fs::equivalent(entry.payload, outcome.payload, ec)) return outcome;
    const fs::path temporary = staging.Temporary(outcome.payload);
    // A leftover temporary is removed first, because create_hard_link fails on an existing path.
    fs::remove(temporary, ec);
    ec.clear();
    // A hard link avoids copying; copy_file is the fallback where linking fails, for example
    // across volumes.
    fs::create_hard_link(entry.payload, temporary, ec);
    if (ec) {
        ec.clear();
        fs::copy_file(entry.payload, temporary, fs::copy_options::overwrite_existing, ec);
    }
    if (ec)
        outcome.error = "cannot copy " + Shown(entry.payload) + ": " + ec.message();
    else
        staging.Commit(temporary, outcome.payload, outcome.error);
    return outcome;
}
