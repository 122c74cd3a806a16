// A file of the tree read whole (an ini, a manifest, the upgrader): empty when it cannot be opened.
#pragma once

#include <filesystem>
#include <string>

std::string ReadWholeFile(const std::filesystem::path& path);
