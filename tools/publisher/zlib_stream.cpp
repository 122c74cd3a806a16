/*
 * Wraps zlib's deflate and inflate so that data flows through in pieces. Input goes to zlib in
 * parts of at most UINT_MAX bytes, and each output piece of up to 256 KiB goes straight to the
 * sink. The Inflater also holds the declared compressed and inflated lengths. It refuses any piece
 * that would pass either length, and any bytes after the stream's end.
 */
#include "tools/publisher/zlib_stream.h"

#include <algorithm>
#include <climits>

namespace {

constexpr size_t kOutPiece = 256 << 10;

// zlib counts in uInt; a larger piece goes in parts.
uInt Part(size_t size) { return static_cast<uInt>(std::min<size_t>(size, UINT_MAX)); }

}  // namespace

Deflater::Deflater() : piece_(kOutPiece) { ready_ = deflateInit(&stream_, Z_DEFAULT_COMPRESSION) == Z_OK; }

Deflater::~Deflater() {
    if (ready_) deflateEnd(&stream_);
}

bool Deflater::Add(const uint8_t* data, size_t size, const ZlibSink& sink) {
    while (size > 0) {
        stream_.next_in = const_cast<Bytef*>(data);
        stream_.avail_in = Part(size);
        data += stream_.avail_in;
        size -= stream_.avail_in;
        if (!Run(Z_NO_FLUSH, sink)) return false;
    }
    return true;
}

bool Deflater::Finish(const ZlibSink& sink) {
    stream_.avail_in = 0;
    return Run(Z_FINISH, sink);
}

// Deflates until zlib has taken all input (or, finishing, has ended the stream), handing on each piece.
bool Deflater::Run(int flush, const ZlibSink& sink) {
    if (!ready_) return false;
    for (;;) {
        stream_.next_out = piece_.data();
        stream_.avail_out = static_cast<uInt>(piece_.size());
        const int result = deflate(&stream_, flush);
        if (result == Z_STREAM_ERROR) return false;
        const size_t made = piece_.size() - stream_.avail_out;
        out_ += made;
        if (made && !sink(piece_.data(), made)) return false;
        // Without finishing, a full output piece may hide more pending output. So the loop ends
        // only once all input is taken and zlib left room in the piece.
        if (flush == Z_FINISH ? result == Z_STREAM_END : stream_.avail_in == 0 && stream_.avail_out != 0) return true;
    }
}

Inflater::Inflater(uint64_t compressedLength, uint64_t inflatedLength)
    : compressedLeft_(compressedLength), inflatedLength_(inflatedLength), piece_(kOutPiece) {
    ready_ = inflateInit(&stream_) == Z_OK;
}

Inflater::~Inflater() {
    if (ready_) inflateEnd(&stream_);
}

bool Inflater::Add(const uint8_t* data, size_t size, const ZlibSink& sink) {
    // The compressed budget is charged up front. With 10 bytes declared, pieces of 6 and 4 pass,
    // but one more byte is refused.
    if (!ready_ || ended_ || size > compressedLeft_) return false;
    compressedLeft_ -= size;
    for (;;) {
        if (stream_.avail_in == 0 && size > 0) {
            stream_.next_in = const_cast<Bytef*>(data);
            stream_.avail_in = Part(size);
            data += stream_.avail_in;
            size -= stream_.avail_in;
        }
        stream_.next_out = piece_.data();
        stream_.avail_out = static_cast<uInt>(piece_.size());
        const int result = inflate(&stream_, Z_NO_FLUSH);
        // Z_BUF_ERROR only means zlib could make no progress with what it has, for example until
        // the next piece arrives.
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) return false;
        const size_t made = piece_.size() - stream_.avail_out;
        produced_ += made;
        if (produced_ > inflatedLength_ || (made && !sink(piece_.data(), made))) return false;
        if (result == Z_STREAM_END) {
            ended_ = true;
            return stream_.avail_in == 0 && size == 0;  // nothing may follow the stream
        }
        if (stream_.avail_in == 0 && size == 0 && stream_.avail_out != 0) return true;
    }
}

// Add returns true for a stream that has not yet ended, so this is the final verdict.
bool Inflater::Complete() const { return ready_ && ended_ && compressedLeft_ == 0 && produced_ == inflatedLength_; }
