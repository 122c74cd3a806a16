// zlib streams in pieces, so that no file is ever held whole: the publisher's compression, and the
// exact checks of the launcher's inflation for reading a tree back.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Each piece of output; false stops the stream.
using ZlibSink = std::function<bool(const uint8_t* data, size_t size)>;

// The stream zlib's compress() makes (default level, zlib header), whatever the pieces' sizes.
class Deflater {
public:
    Deflater();
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    bool Add(const uint8_t* data, size_t size, const ZlibSink& sink);
    // Ends the stream; nothing may be added afterwards.
    bool Finish(const ZlibSink& sink);
    uint64_t Out() const { return out_; }

private:
    bool Run(int flush, const ZlibSink& sink);

    z_stream stream_{};
    bool ready_ = false;
    uint64_t out_ = 0;
    std::vector<uint8_t> piece_;
};

// Inflates a stream of a declared compressed length to a declared inflated length, refusing what the
// launcher refuses: a corrupt stream, one that ends early or leaves bytes over, another length.
class Inflater {
public:
    Inflater(uint64_t compressedLength, uint64_t inflatedLength);
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // The next piece of the stream; false once the stream is refused.
    bool Add(const uint8_t* data, size_t size, const ZlibSink& sink);
    // True when the whole declared stream was given and inflated to exactly the declared length.
    bool Complete() const;

private:
    z_stream stream_{};
    bool ready_ = false;
    bool ended_ = false;
    uint64_t compressedLeft_;
    uint64_t inflatedLength_;
    uint64_t produced_ = 0;
    std::vector<uint8_t> piece_;
};
