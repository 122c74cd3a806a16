// Inflating a stored stream in fixed-size pieces, so that memory stays flat whatever a record declares.
#pragma once

#include <cstddef>
#include <cstdint>

#include "update/core/package_format.h"

// The bytes of each inflated piece go here, in order.
class InflateOutput {
public:
    virtual ~InflateOutput() = default;
    // False stops the inflate (the output keeps its own reason).
    virtual bool Write(const void* bytes, size_t count) = 0;
};

// Bytes someone else holds, read in place (a body of hundreds of MiB is not copied to be inflated).
class ViewSource : public ByteSource {
public:
    ViewSource(const void* bytes, size_t size) : bytes_(static_cast<const uint8_t*>(bytes)), size_(size) {}
    uint64_t Size() const override { return size_; }
    bool ReadAt(uint64_t offset, void* out, size_t count) override;

private:
    const uint8_t* bytes_;
    size_t size_;
};

// The size of the pieces read and handed on.
constexpr size_t kInflatePieceBytes = 64 * 1024;

// Inflates the `compressedLength` bytes at `offset` of `source`, which must be one zlib stream ending
// exactly there and yielding exactly `inflatedLength` bytes, into `out`. Returns Z_OK; Z_MEM_ERROR for a
// declared length over the limit (nothing is read); Z_DATA_ERROR for a stream that is corrupt, cut
// short, ends early, or yields another length (it stops at the first byte past the declared one);
// Z_ERRNO when the output refused a piece. Nothing is allocated from the declared lengths.
int InflateStream(ByteSource& source, uint64_t offset, uint32_t compressedLength, uint32_t inflatedLength,
                  InflateOutput& out);

// A whole container (the two lengths, then the stream, nothing after it) in `source`: InflateStream's
// results, and Z_DATA_ERROR for a body too short for its header or its declared stream.
int InflateContainerTo(ByteSource& source, InflateOutput& out);
