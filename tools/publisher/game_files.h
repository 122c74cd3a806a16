// The game folder as the publisher takes it: every file in order of folder, then name, with the names
// the formats will carry, refused with a clear reason when the launcher could not take it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct GameFile {
    std::filesystem::path source;
    std::wstring folder;   // below the game folder, "/" between its parts, empty at the top
    std::wstring name;
    std::string ansiName;  // in code page 936, as the formats carry it
    uint64_t size = 0;
    bool special = false;  // in the special manifest
};

// The most files a manifest or a package can count (signed 16 bits).
constexpr size_t kMaxGameFiles = 32767;

// Lists `game`; false with `error` naming the first file or folder that cannot be published: one that
// cannot be read, is no plain file, has no code page 936 form, is a name the launcher refuses, or holds
// 4 GiB or more; or more than kMaxGameFiles files.
bool ListGame(const std::filesystem::path& game, const std::wstring& specialPattern, std::vector<GameFile>& files,
              std::string& error);

// Whether `inner` is `outer` or lies below it, once links and "." and ".." are resolved.
bool IsWithin(const std::filesystem::path& inner, const std::filesystem::path& outer);

// "folder/name" with "/" between the parts, whatever the format joined them with.
std::wstring TreePath(std::wstring folder, const std::wstring& name);

// "*" any run of characters, "?" one character; matched against the whole text.
bool GlobMatch(const std::wstring& pattern, const std::wstring& text);

// Paths as wide text with "/" and back. The standard library converts wide paths through the "C"
// locale on Linux, which knows no Chinese; there file names are UTF-8.
std::wstring WideOf(const std::filesystem::path& path);
std::filesystem::path PathOf(const std::wstring& text);
// A path for a message, in the console's code page where there is one.
std::string Shown(const std::filesystem::path& path);
// The same for a path below the tree as wide text with "/".
std::string ShownText(const std::wstring& text);
