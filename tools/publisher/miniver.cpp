/*
 * Reads and rewrites the miniver ini as plain text. ParseIni splits it into sections kept in
 * first-seen order. WriteMiniver replaces the "res" section and this build's section, then writes
 * every section back with CRLF line ends through staging. ReadMiniver takes the four version
 * values back and requires the build's three to be present.
 */
#include "tools/publisher/miniver.h"

#include <map>
#include <vector>

#include "base/core/text.h"
#include "tools/publisher/game_files.h"
#include "tools/publisher/whole_file.h"

namespace fs = std::filesystem;

namespace {

// Sections in their order, each with its lines ("key=value\r\n"); lines before any section are dropped.
struct IniText {
    // Lines before any section collect under the empty name, which WriteMiniver never writes back.
    std::vector<std::string> order;
    std::map<std::string, std::string> bodies;

    // The body is replaced whole. A known section keeps its place; a new one goes last.
    void Set(const std::string& section, const std::string& body) {
        if (!bodies.count(section)) order.push_back(section);
        bodies[section] = body;
    }
};

IniText ParseIni(const std::string& existing) {
    IniText ini;
    std::string current;
    // Each byte is widened and narrowed back one for one, only so the text can be split on "\n".
    for (const std::wstring& line : SplitText(std::wstring(existing.begin(), existing.end()), L'\n')) {
        std::string text(line.begin(), line.end());
        if (!text.empty() && text.back() == '\r') text.pop_back();
        // Needing more than two characters means "[]" names no section. A line of "[exe]" gives
        // "exe".
        if (text.size() > 2 && text.front() == '[' && text.back() == ']') {
            current = text.substr(1, text.size() - 2);
            if (!ini.bodies.count(current)) ini.order.push_back(current);
            // Creates the entry so that a section with no lines is still kept.
            ini.bodies[current];
        } else if (!text.empty()) {
            // Blank lines are dropped, and each kept line ends in CRLF whatever it ended in
            // before.
            ini.bodies[current] += text + "\r\n";
        }
    }
    return ini;
}

// The value of `key` in a section's lines, or empty.
std::string ValueOf(const std::string& body, const std::string& key) {
    // The first line starting with "key=" wins. "packs=2" does not match "pack", and "pack=1.0.2"
    // gives "1.0.2".
    const std::string start = key + "=";
    for (size_t at = 0; at < body.size();) {
        const size_t end = body.find("\r\n", at);
        const std::string line = body.substr(at, end - at);
        if (line.compare(0, start.size(), start) == 0) return line.substr(start.size());
        // A last line without CRLF is taken to the end of the text, and then the loop stops.
        at = end == std::string::npos ? end : end + 2;
    }
    return std::string();
}

const char* SectionOf(bool debug) { return debug ? "exeD" : "exe"; }

}  // namespace

bool WriteMiniver(const fs::path& path, bool debug, const MiniverVersions& versions, Staging& staging,
                  std::string& error) {
    IniText ini = ParseIni(ReadWholeFile(path));
    // Whole sections are replaced, so any other lines in "res" or the build's section are lost.
    ini.Set("res", "resinfover=" + versions.resInfo + "\r\n");
    ini.Set(SectionOf(debug), "pack=" + versions.pack + "\r\nmanifest1=" + versions.manifest1 +
                                  "\r\nmanifest2=" + versions.manifest2 + "\r\n");
    std::string text;
    for (const auto& section : ini.order)
        if (!section.empty()) text += "[" + section + "]\r\n" + ini.bodies[section];
    std::error_code ignored;
    // A failure here is left to the write below to report.
    fs::create_directories(path.parent_path(), ignored);
    return staging.WriteFile(path, text, error);
}

bool ReadMiniver(const fs::path& path, bool debug, MiniverVersions& versions, std::string& error) {
    IniText ini = ParseIni(ReadWholeFile(path));
    // operator[] creates an empty body for a missing section, whose values then all come back
    // empty.
    const std::string& body = ini.bodies[SectionOf(debug)];
    versions = {ValueOf(ini.bodies["res"], "resinfover"), ValueOf(body, "pack"), ValueOf(body, "manifest1"),
                ValueOf(body, "manifest2")};
    // The resource-info version is not checked. A version of "1.0" has 3 characters and fails.
    if (versions.pack.size() < 4 || versions.manifest1.size() < 4 || versions.manifest2.size() < 4) {
        error = Shown(path) + ": no [" + SectionOf(debug) + "] section naming pack, manifest1 and manifest2";
        return false;
    }
    return true;
}
