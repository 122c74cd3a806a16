#include "tools/publisher/publish.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "base/core/short_string.h"
#include "base/core/text.h"
#include "update/core/container.h"
#include "update/core/manifest_format.h"
#include "update/core/package_format.h"
#include "update/core/sha256.h"

namespace fs = std::filesystem;

namespace {

// Paths as wide text and back. The standard library converts wide paths through the "C" locale on
// Linux, which knows no Chinese; there file names are UTF-8.
#ifdef _WIN32
std::wstring WideOf(const fs::path& path) { return path.generic_wstring(); }
fs::path PathOf(const std::wstring& text) { return fs::path(text); }
#else
std::wstring WideOf(const fs::path& path) {
    const std::string bytes = path.generic_string();
    std::wstring text;
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        uint32_t code = extra ? lead & (0x3F >> extra) : lead;
        for (int k = 1; k <= extra && i + k < bytes.size(); ++k) code = (code << 6) | (bytes[i + k] & 0x3F);
        text.push_back(static_cast<wchar_t>(code));
        i += extra + 1;
    }
    return text;
}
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
#endif

struct GameFile {
    fs::path source;
    std::wstring folder;  // relative folder with "/", empty at the top
    std::wstring name;
    bool special = false;
};

bool ReadAll(const fs::path& path, std::string& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

bool WriteAll(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

std::vector<GameFile> ListGame(const PublishOptions& options) {
    std::vector<GameFile> files;
    for (const auto& entry : fs::recursive_directory_iterator(options.game)) {
        if (!entry.is_regular_file()) continue;
        const fs::path relative = entry.path().lexically_relative(options.game);
        GameFile file;
        file.source = entry.path();
        file.folder = WideOf(relative.parent_path());
        file.name = WideOf(relative.filename());
        file.special = !options.specialPattern.empty() && GlobMatch(options.specialPattern, WideOf(relative));
        files.push_back(file);
    }
    std::sort(files.begin(), files.end(), [](const GameFile& a, const GameFile& b) {
        return a.folder != b.folder ? a.folder < b.folder : a.name < b.name;
    });
    return files;
}

// The folder table of one manifest or of the package, in first-use order.
class FolderTable {
public:
    explicit FolderTable(bool trailingSlash) : trailingSlash_(trailingSlash) {}
    int16_t IndexOf(const std::wstring& folder) {
        std::wstring text = folder;
        if (trailingSlash_ && !text.empty()) text += L"/";
        const auto found = index_.find(text);
        if (found != index_.end()) return found->second;
        const int16_t index = static_cast<int16_t>(texts_.size());
        index_[text] = index;
        texts_.push_back(text);
        return index;
    }
    size_t Size() const { return texts_.size(); }
    bool Ansi(std::vector<std::string>& out) const {
        for (const auto& text : texts_) {
            std::string bytes;
            if (!WideToAnsi(text, bytes)) return false;
            out.push_back(bytes);
        }
        return true;
    }

private:
    bool trailingSlash_;
    std::map<std::wstring, int16_t> index_;
    std::vector<std::wstring> texts_;
};

struct ManifestBuild {
    FolderTable folders{false};
    std::vector<ManifestRecord> records;
    uint32_t totalSize = 0;
};

// Version texts are plain ASCII.
std::string Ascii(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) out.push_back(static_cast<char>(c));
    return out;
}

std::string Section(const PublishOptions& options) {
    return std::string(options.debug ? "exeD" : "exe");
}

// Rewrites the sections this publication owns in the miniver ini and keeps every other one.
bool UpdateMiniver(const PublishOptions& options, std::string& error) {
    const fs::path path = options.miniver.empty() ? options.out / "miniver.ini" : options.miniver;
    std::string existing;
    ReadAll(path, existing);
    std::map<std::string, std::string> sections;
    std::vector<std::string> order;
    std::string current;
    for (const std::wstring& line : SplitText(std::wstring(existing.begin(), existing.end()), L'\n')) {
        std::string text(line.begin(), line.end());
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.size() > 2 && text.front() == '[' && text.back() == ']') {
            current = text.substr(1, text.size() - 2);
            if (!sections.count(current)) order.push_back(current);
            sections[current];
        } else if (!text.empty()) {
            sections[current] += text + "\r\n";
        }
    }
    auto set = [&](const std::string& section, const std::string& body) {
        if (!sections.count(section)) order.push_back(section);
        sections[section] = body;
    };
    set("res", "resinfover=" + Ascii(options.resInfoVersion) + "\r\n");
    set(Section(options), "pack=" + Ascii(options.packVersion) + "\r\nmanifest1=" +
                              Ascii(options.manifest1Version) + "\r\nmanifest2=" +
                              Ascii(options.manifest2Version) + "\r\n");
    std::string text;
    for (const auto& section : order)
        if (!section.empty()) text += "[" + section + "]\r\n" + sections[section];
    if (!WriteAll(path, text)) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

}  // namespace

bool GlobMatch(const std::wstring& pattern, const std::wstring& text) {
    size_t p = 0, t = 0, star = std::wstring::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == L'*') {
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

namespace {

// Adds one file: its payload on the server, its record in its manifest, its record in the package.
bool AddFile(const GameFile& file, const fs::path& out, ManifestBuild& manifest, FolderTable& packageFolders,
             PackageWriter& package, PublishSummary& summary, std::string& error) {
    std::string content, name, hash;
    if (!ReadAll(file.source, content)) {
        error = "cannot read " + file.source.string();
        return false;
    }
    if (!WideToAnsi(file.name, name)) {
        error = "no code page 936 form for the name of " + file.source.string();
        return false;
    }
    hash = Sha256Hex(content);
    const std::wstring tag = TagOf(std::wstring(hash.begin(), hash.end()));
    // The launcher asks for "<folder>\<name><tag>"; the server keeps it as a path below its root.
    const fs::path payload = out / PathOf(file.folder) / PathOf(file.name + tag);
    if (!WriteAll(payload, MakeContainer(content))) {
        error = "cannot write " + payload.string();
        return false;
    }
    manifest.records.push_back({name, hash, static_cast<uint32_t>(content.size()), manifest.folders.IndexOf(file.folder)});
    manifest.totalSize += static_cast<uint32_t>(content.size());
    package.AddFile(packageFolders.IndexOf(file.folder), name, content);
    summary.bytes += content.size();
    ++(file.special ? summary.specialFiles : summary.mainFiles);
    return true;
}

bool ManifestContainer(const ManifestBuild& build, uint16_t formatWord, std::string& container) {
    std::vector<std::string> folders;
    if (!build.folders.Ansi(folders)) return false;
    container = MakeContainer(WriteManifestPayload(formatWord, build.totalSize, folders, build.records));
    return true;
}

}  // namespace

bool Publish(const PublishOptions& options, PublishSummary& summary, std::string& error) {
    for (const std::wstring* version :
         {&options.resInfoVersion, &options.packVersion, &options.manifest1Version, &options.manifest2Version}) {
        if (version->size() < 4) {
            error = "every version text needs at least 4 characters";
            return false;
        }
    }
    const std::wstring client = options.debug ? L"zuDebug" : L"zuRelease";
    summary.package = options.out / PathOf(client + L"Pack") / PathOf(L"zu.zip" + TagOf(options.packVersion));
    fs::create_directories(summary.package.parent_path());
    std::ofstream packageFile(summary.package, std::ios::binary | std::ios::trunc);
    PackageWriter package(packageFile);
    FolderTable packageFolders(true);
    ManifestBuild manifests[2];
    for (const GameFile& file : ListGame(options))
        if (!AddFile(file, options.out, manifests[file.special ? 1 : 0], packageFolders, package, summary, error))
            return false;

    // The formats count records and folders in signed 16 bits.
    if (summary.mainFiles + summary.specialFiles > 32767 || packageFolders.Size() > 32767) {
        error = "a package can hold at most 32767 files in at most 32767 folders";
        return false;
    }
    std::string containers[2];
    std::vector<std::string> folders;
    if (!ManifestContainer(manifests[0], options.formatWord, containers[0]) ||
        !ManifestContainer(manifests[1], options.formatWord, containers[1]) || !packageFolders.Ansi(folders)) {
        error = "a folder name has no code page 936 form";
        return false;
    }
    const std::wstring tags[2] = {TagOf(options.manifest1Version), TagOf(options.manifest2Version)};
    package.Finish(folders, Ascii(tags[0]), containers[0], Ascii(tags[1]), containers[1]);
    packageFile.close();
    if (!packageFile) {
        error = "cannot write " + summary.package.string();
        return false;
    }
    if (!WriteAll(options.out / PathOf(client) / PathOf(L"zu.manifest" + tags[0]), containers[0]) ||
        !WriteAll(options.out / PathOf(client) / PathOf(L"zus.manifest" + tags[1]), containers[1])) {
        error = "cannot write the manifests";
        return false;
    }
    return UpdateMiniver(options, error);
}
