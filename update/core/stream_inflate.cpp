/*
 * Inflates one zlib stream from a ByteSource through two fixed input and output buffers of
 * kInflatePieceBytes, handing each produced piece to an InflateOutput. After each step the output
 * is checked against the declared length, and at the end the consumed and produced totals are
 * checked. InflateContainerTo reads the container's two lengths, checks the body size and calls
 * InflateStream. ViewSource serves ranges of borrowed memory.
 */
#include "update/core/stream_inflate.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "update/core/container.h"

namespace {

struct InflateEnd {
    void operator()(z_stream* stream) const { inflateEnd(stream); }
};

// One step's outcome for a zlib result: Z_OK to go on, or the code the whole inflate returns.
int Classify(int result) {
    if (result == Z_OK || result == Z_STREAM_END) return Z_OK;
    return result == Z_MEM_ERROR ? Z_MEM_ERROR : Z_DATA_ERROR;  // Z_NEED_DICT and the rest: not ours
}

}  // namespace

bool ViewSource::ReadAt(uint64_t offset, void* out, size_t count) {
    // Comparing count with size_ - offset avoids overflowing offset + count. The first test keeps
    // the subtraction from wrapping.
    if (offset > size_ || count > size_ - offset) return false;
    if (count) std::memcpy(out, bytes_ + offset, count);
    return true;
}

int InflateStream(ByteSource& source, uint64_t offset, uint32_t compressedLength, uint32_t inflatedLength,
                  InflateOutput& out) {
    // This is checked before any buffer is allocated or any byte is read.
    if (inflatedLength > kMaxInflatedBytes) return Z_MEM_ERROR;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return Z_MEM_ERROR;
    // inflateEnd runs on every return after a successful init.
    std::unique_ptr<z_stream, InflateEnd> ending(&stream);
    std::vector<unsigned char> input(kInflatePieceBytes), output(kInflatePieceBytes);
    uint32_t consumed = 0;
    uint64_t produced = 0;
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        if (stream.avail_in == 0) {
            // zlib wants more input, but every compressed byte has already been given.
            if (consumed == compressedLength) return Z_DATA_ERROR;  // the stream did not end inside its bytes
            const uint32_t piece = std::min<uint32_t>(kInflatePieceBytes, compressedLength - consumed);
            if (!source.ReadAt(offset + consumed, input.data(), piece)) return Z_DATA_ERROR;
            consumed += piece;
            stream.next_in = input.data();
            stream.avail_in = piece;
        }
        stream.next_out = output.data();
        stream.avail_out = static_cast<uInt>(output.size());
        result = inflate(&stream, Z_NO_FLUSH);
        if (Classify(result) != Z_OK) return Classify(result);
        const size_t got = output.size() - stream.avail_out;
        produced += got;
        // This is checked before the piece is written, so bytes past the declared length never
        // reach the output.
        if (produced > inflatedLength) return Z_DATA_ERROR;
        if (got != 0 && !out.Write(output.data(), got)) return Z_ERRNO;
    }
    // If a stream declared as 100 bytes ends at byte 90, 10 bytes are left in avail_in and the
    // stream is refused. Short output is refused the same way.
    if (stream.avail_in != 0 || consumed != compressedLength || produced != inflatedLength) return Z_DATA_ERROR;
    return Z_OK;
}

int InflateContainerTo(ByteSource& source, InflateOutput& out) {
    PackageCursor cursor(source, 0);
    uint32_t inflated = 0, compressed = 0;
    if (!cursor.ReadU32(inflated) || !cursor.ReadU32(compressed)) return Z_DATA_ERROR;
    // The body must be exactly the header plus the declared compressed bytes, so trailing bytes
    // are refused.
    if (source.Size() - kContainerHeaderBytes != compressed) return Z_DATA_ERROR;
    return InflateStream(source, kContainerHeaderBytes, compressed, inflated, out);
}
