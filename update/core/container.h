// The container shared by manifest files, file payloads and the manifests inside packages:
// u32 inflated length, u32 compressed length, then a zlib stream of exactly that many bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The largest payload the launcher inflates; a larger declared length is refused before any allocation.
constexpr uint32_t kMaxInflatedBytes = 512u << 20;
constexpr size_t kContainerHeaderBytes = 8;

// A whole container in memory: the header, the stream, nothing after it; inflated as InflateStream
// does. Z_OK or a zlib error code (Z_DATA_ERROR as well for a body too short for its header or its
// declared stream, Z_MEM_ERROR when the payload finds no room). `payload` is set only on success.
int InflateContainer(const std::string& container, std::string& payload);

// A container holding `payload`, compressed at zlib's default level.
std::string MakeContainer(const std::string& payload);

// Little-endian helpers for the writers of the formats.
void AppendU16(std::string& out, uint16_t value);
void AppendU32(std::string& out, uint32_t value);
