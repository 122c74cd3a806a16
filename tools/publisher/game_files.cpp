/*
 * Lists a game folder into records the publisher can carry, and supplies the path and text helpers
 * the other publisher files share. ListGame walks the folder recursively, refuses links to
 * folders, skips folders, and fills each file's "/"-joined folder, name and special flag. It then
 * asks Refusal for a reason to reject the file, stops past kMaxGameFiles, and finally sorts by
 * folder, then name. Off Windows, WideOf and PathOf convert between UTF-8 bytes and wide text by
 * hand. Shown turns a path into message text.
 */
#include "tools/publisher/game_files.h"

#include <algorithm>
#include <fstream>

#include "base/core/short_string.h"
#include "update/core/path_safety.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

#ifdef _WIN32
// generic_wstring already gives wide text with "/" between the parts, so no conversion is needed
// here.
std::wstring WideOf(const fs::path& path) { return path.generic_wstring(); }
fs::path PathOf(const std::wstring& text) { return fs::path(text); }
std::string Shown(const fs::path& path) {
    const std::wstring wide = path.wstring();
    // With a length of -1 the size asked for includes the terminating null, which the resize below
    // drops again.
    const int size = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    // When the size query fails, a one-character buffer is made so that the resize below leaves an
    // empty string.
    std::string text(size > 0 ? size : 1, '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, &text[0], size, nullptr, nullptr);
    text.resize(text.size() - 1);
    return text;
}
#else
// Decodes UTF-8 by hand from the lead byte. For example, E4 B8 AD gives extra 2 and code E4 & 0x0F
// = 4, then (4<<6)|0x38 = 0x138, then (0x138<<6)|0x2D = 0x4E2D.
std::wstring WideOf(const fs::path& path) {
    const std::string bytes = path.generic_string();
    std::wstring text;
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        uint32_t code = extra ? lead & (0x3F >> extra) : lead;
        // A sequence cut short at the end of the text just stops early. The step below then moves
        // past the end, which ends the loop.
        for (int k = 1; k <= extra && i + k < bytes.size(); ++k) code = (code << 6) | (bytes[i + k] & 0x3F);
        text.push_back(static_cast<wchar_t>(code));
        i += extra + 1;
    }
    return text;
}
// The inverse of WideOf. 0x4E2D falls in the three-byte range and becomes 0xE0|4, 0x80|0x38,
// 0x80|0x2D, that is E4 B8 AD.
fs::path PathOf(const std::wstring& text) {
    std::string bytes;
    for (wchar_t c : text) {
        const uint32_t code = static_cast<uint32_t>(c);
        if (code < 0x80) {
            bytes.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            bytes += {static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F))};
        } else if (code < 0x10000) {
            bytes += {static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
                      static_cast<char>(0x80 | (code & 0x3F))};
        } else {
            bytes += {static_cast<char>(0xF0 | (code >> 18)), static_cast<char>(0x80 | ((code >> 12) & 0x3F)),
                      static_cast<char>(0x80 | ((code >> 6) & 0x3F)), static_cast<char>(0x80 | (code & 0x3F))};
        }
    }
    return fs::path(bytes);
}
// Here the path's bytes are shown as they are stored.
std::string Shown(const fs::path& path) { return path.string(); }
#endif

std::string ShownText(const std::wstring& text) { return Shown(PathOf(text)); }

// Backslashes become "/" and trailing separators go, so "data\maps\" and "a.bin" give
// "data/maps/a.bin". An empty folder gives the name alone.
std::wstring TreePath(std::wstring folder, const std::wstring& name) {
    std::replace(folder.begin(), folder.end(), L'\\', L'/');
    while (!folder.empty() && folder.back() == L'/') folder.pop_back();
    return folder.empty() ? name : folder + L"/" + name;
}

// Greedy matching with backtracking to the last "*". On a mismatch, that star swallows one more
// character of the text and matching resumes after it. Characters compare exactly, so case
// matters.
bool GlobMatch(const std::wstring& pattern, const std::wstring& text) {
    size_t p = 0, t = 0, star = std::wstring::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == L'*') {
            // For example, "*.pak" against "a.pak": here star=0 and resume=0. "." then fails
            // against "a", so the star takes "a" and ".pak" matches the rest.
            star = p++;
            resume = t;
        } else if (star != std::wstring::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') ++p;
    return p == pattern.size();
}

// Errors are ignored, and both paths are compared part by part. "/game2" is therefore not within
// "/game", because "game2" differs from "game".
bool IsWithin(const fs::path& inner, const fs::path& outer) {
    std::error_code ignored;
    const fs::path a = fs::weakly_canonical(fs::absolute(inner, ignored), ignored);
    const fs::path b = fs::weakly_canonical(fs::absolute(outer, ignored), ignored);
    auto i = a.begin();
    for (auto o = b.begin(); o != b.end(); ++o, ++i) {
        if (o->empty()) continue;  // the empty last part of a path ending in a separator
        if (i == a.end() || *i != *o) return false;
    }
    return true;
}

namespace {

// Why the launcher could not take this file, or nothing.
std::string Refusal(const fs::directory_entry& entry, GameFile& file) {
    const std::string shown = Shown(entry.path());
    std::error_code ec;
    // is_regular_file follows links, so a link to a plain file passes while a link to nothing
    // fails here.
    if (!entry.is_regular_file(ec)) return shown + ": not a plain file (a link to nothing, a device or a pipe)";
    file.size = entry.file_size(ec);
    // A failed size query or a file that cannot be opened for reading both end here.
    if (ec || !std::ifstream(entry.path(), std::ios::binary)) return "cannot read " + shown;
    // The limit matches the 32-bit sizes that FileOutcome and PreviousEntry hold.
    if (file.size > UINT32_MAX) return shown + ": 4 GiB or more, which the formats cannot describe";
    std::string ansiFolder;
    if (!WideToAnsi(file.name, file.ansiName) || !WideToAnsi(file.folder, ansiFolder))
        return shown + ": the name has no code page 936 form";
    if (!IsSafeFileName(file.name) || !IsSafeRelativePath(file.folder, true))
        return shown + ": a name the launcher refuses (a device name, \":\", \"\\\" or a control character)";
    return std::string();
}

}  // namespace

bool ListGame(const fs::path& game, const std::wstring& specialPattern, std::vector<GameFile>& files,
              std::string& error) {
    std::error_code ec;
    if (!fs::is_directory(game, ec)) {
        error = Shown(game) + ": not a folder";
        return false;
    }
    files.clear();
    // An error while walking stops the loop and is reported after it.
    for (fs::recursive_directory_iterator it(game, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;  // a link to nothing is refused below, not an end of the walk
        // is_directory follows the link and is_symlink looks at the entry itself. A linked folder
        // is therefore refused rather than silently not walked.
        if (it->is_directory(typeError) && it->is_symlink(typeError)) {
            error = Shown(it->path()) + ": a link to a folder, which is not followed";
            return false;
        }
        // Folders add nothing themselves; their files come through the walk.
        if (it->is_directory(typeError)) continue;
        const fs::path relative = it->path().lexically_relative(game);
        GameFile file;
        file.source = it->path();
        file.folder = WideOf(relative.parent_path());
        file.name = WideOf(relative.filename());
        // The pattern is matched against the whole "/"-joined path below the game folder, not just
        // the name.
        file.special = !specialPattern.empty() && GlobMatch(specialPattern, WideOf(relative));
        error = Refusal(*it, file);
        if (!error.empty()) return false;
        files.push_back(std::move(file));
        // The check follows the push, so the 32768th file is the one that fails.
        if (files.size() > kMaxGameFiles) {
            error = "more than 32767 files, the most a manifest and a package can count";
            return false;
        }
    }
    if (ec) {
        error = "cannot read the folders of " + Shown(game) + ": " + ec.message();
        return false;
    }
    // Wide strings compare by character value, which gives the order the manifests list.
    std::sort(files.begin(), files.end(), [](const GameFile& a, const GameFile& b) {
        return a.folder != b.folder ? a.folder < b.folder : a.name < b.name;
    });
    return true;
}
