/*
 * OpenContainer reads a payload container's header, the inflated and compressed lengths, and
 * checks the file size against it, leaving `in` just past the header. InflateStored then reads the
 * compressed bytes from that position in 1 MiB pieces, passing them to an Inflater and through it
 * to the sink.
 */
#include "tools/publisher/stored_stream.h"

#include <algorithm>
#include <vector>

#include "base/core/short_string.h"
#include "update/core/container.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kReadPiece = 1 << 20;

}  // namespace

ContainerState OpenContainer(const fs::path& path, std::ifstream& in, uint32_t& inflated, uint32_t& compressed) {
    in.open(path, std::ios::binary);
    uint8_t header[kContainerHeaderBytes];
    // A file shorter than the header also counts as Missing.
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return ContainerState::Missing;
    ByteCursor cursor(header, sizeof header);
    cursor.ReadU32(inflated);
    cursor.ReadU32(compressed);
    std::error_code ec;
    // The file must be exactly header plus compressed bytes: with 1000 compressed bytes, its size
    // must be kContainerHeaderBytes + 1000. The 64-bit sum cannot overflow.
    const bool fits = fs::file_size(path, ec) == kContainerHeaderBytes + uint64_t(compressed) && !ec;
    return fits ? ContainerState::Sound : ContainerState::WrongLength;
}

bool InflateStored(std::istream& in, uint32_t compressed, uint32_t inflated, const ZlibSink& sink) {
    Inflater inflater(compressed, inflated);
    // With 0 compressed bytes the loop never runs, and the result depends on Complete alone.
    std::vector<uint8_t> piece(std::min(compressed, kReadPiece));
    for (uint32_t left = compressed; left > 0;) {
        const uint32_t take = std::min(left, kReadPiece);
        if (!in.read(reinterpret_cast<char*>(piece.data()), take) || !inflater.Add(piece.data(), take, sink))
            return false;
        left -= take;
    }
    return inflater.Complete();
}
