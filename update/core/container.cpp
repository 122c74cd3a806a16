/*
 * Reads and writes the length-prefixed zlib container. InflateContainer feeds a view of the whole
 * string to InflateContainerTo, using an output that appends to a string, and hands the text over
 * only on Z_OK. MakeContainer compresses the payload in one call and prefixes the two
 * little-endian lengths.
 */
#include "update/core/container.h"

#include <zlib.h>

#include <new>

#include "update/core/stream_inflate.h"

namespace {

// A payload held in memory; it grows as pieces arrive, never by a declared length.
class StringOutput : public InflateOutput {
public:
    bool Write(const void* bytes, size_t count) override {
        try {
            text.append(static_cast<const char*>(bytes), count);
        } catch (const std::bad_alloc&) {  // a 32-bit process may not find room even below the limit
            return false;
        }
        return true;
    }
    std::string text;
};

}  // namespace

int InflateContainer(const std::string& container, std::string& payload) {
    ViewSource source(container.data(), container.size());
    StringOutput out;
    const int result = InflateContainerTo(source, out);
    // Z_ERRNO is reported as Z_MEM_ERROR, the code the header names for a payload that finds no
    // room.
    if (result != Z_OK) return result == Z_ERRNO ? Z_MEM_ERROR : result;
    payload = std::move(out.text);
    return Z_OK;
}

std::string MakeContainer(const std::string& payload) {
    // compressBound gives the largest stream compress can write for that many bytes. compress then
    // sets size to the actual length, which the resize keeps.
    uLongf size = compressBound(static_cast<uLong>(payload.size()));
    std::string stream(size, '\0');
    compress(reinterpret_cast<Bytef*>(&stream[0]), &size, reinterpret_cast<const Bytef*>(payload.data()),
             static_cast<uLong>(payload.size()));
    stream.resize(size);
    std::string container;
    AppendU32(container, static_cast<uint32_t>(payload.size()));
    AppendU32(container, static_cast<uint32_t>(stream.size()));
    return container + stream;
}

void AppendU16(std::string& out, uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void AppendU32(std::string& out, uint32_t value) {
    AppendU16(out, static_cast<uint16_t>(value & 0xFFFF));
    AppendU16(out, static_cast<uint16_t>(value >> 16));
}
