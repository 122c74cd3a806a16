// Files of the server tree are written under a temporary name and moved to their own when complete,
// so a run that fails or is stopped never leaves a half-written file under a name the launcher asks
// for; whatever is still temporary when the run ends is removed.
#pragma once

#include <filesystem>
#include <mutex>
#include <set>
#include <string>

class Staging {
public:
    Staging() = default;
    ~Staging() { RemoveLeftovers(); }
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;

    // The temporary name to write `final` under ("<final>.kfpart"); any thread.
    std::filesystem::path Temporary(const std::filesystem::path& final);
    // Moves a complete temporary file to `final`, replacing what is there; any thread.
    bool Commit(const std::filesystem::path& temporary, const std::filesystem::path& final, std::string& error);
    // A small file written whole and committed. A `secret` one is readable by its owner alone from its
    // creation on (elsewhere than on POSIX systems it takes its folder's access rules).
    bool WriteFile(const std::filesystem::path& final, const std::string& bytes, std::string& error,
                   bool secret = false);
    void RemoveLeftovers();

private:
    std::mutex mutex_;
    std::set<std::filesystem::path> pending_;
};
