#include "update/core/container.h"

#include <zlib.h>

#include <new>

#include "base/core/short_string.h"

int InflateExact(const uint8_t* compressed, size_t compressedLength, uint32_t inflatedLength, std::string& out) {
    if (inflatedLength > kMaxInflatedBytes) return Z_MEM_ERROR;
    std::string buffer;
    try {
        buffer.resize(inflatedLength);
    } catch (const std::bad_alloc&) {  // a 32-bit process may not find room even below the limit
        return Z_MEM_ERROR;
    }
    uLongf produced = inflatedLength;
    uLong consumed = static_cast<uLong>(compressedLength);
    // zlib wants a non-null destination even for an empty payload.
    Bytef empty = 0;
    Bytef* destination = inflatedLength ? reinterpret_cast<Bytef*>(&buffer[0]) : &empty;
    const int result = uncompress2(destination, &produced, compressed, &consumed);
    if (result != Z_OK) return result == Z_BUF_ERROR ? Z_DATA_ERROR : result;
    if (produced != inflatedLength || consumed != compressedLength) return Z_DATA_ERROR;
    out = std::move(buffer);
    return Z_OK;
}

int InflateContainer(const std::string& container, std::string& payload) {
    ByteCursor cursor(reinterpret_cast<const uint8_t*>(container.data()), container.size());
    uint32_t inflated = 0, compressed = 0;
    if (!cursor.ReadU32(inflated) || !cursor.ReadU32(compressed)) return Z_DATA_ERROR;
    if (cursor.Remaining() != compressed) return Z_DATA_ERROR;
    return InflateExact(cursor.Position(), compressed, inflated, payload);
}

std::string MakeContainer(const std::string& payload) {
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
