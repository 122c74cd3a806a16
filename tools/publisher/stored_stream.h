// Streams stored in a published tree, read back in pieces as the launcher inflates them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "tools/publisher/zlib_stream.h"

enum class ContainerState { Sound, Missing, WrongLength };

// Opens a payload container and reads its header; its length must be the header's and the stream's.
ContainerState OpenContainer(const std::filesystem::path& path, std::ifstream& in, uint32_t& inflated,
                             uint32_t& compressed);

// Inflates the `compressed` bytes at `in`'s position, handing the content to `sink` in pieces; true when
// the stream inflates to exactly `inflated` bytes and `sink` took every piece.
bool InflateStored(std::istream& in, uint32_t compressed, uint32_t inflated, const ZlibSink& sink);
