/*
 * Staging records each temporary name in a set guarded by a mutex and drops it from the set once
 * the rename to its final name succeeds. RemoveLeftovers, which the destructor calls, deletes
 * every name still recorded. WriteFile combines these steps for small files and, on POSIX systems,
 * can create a secret file with owner-only rights.
 */
#include "tools/publisher/staging.h"

#include <fstream>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "tools/publisher/game_files.h"

namespace fs = std::filesystem;

// Asking twice for the same final name gives the same temporary, which the set records once.
fs::path Staging::Temporary(const fs::path& final) {
    fs::path temporary = final;
    temporary += ".kfpart";
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.insert(temporary);
    return temporary;
}

// Renamed outside the lock. On failure the temporary stays recorded, so RemoveLeftovers deletes it
// later.
bool Staging::Commit(const fs::path& temporary, const fs::path& final, std::string& error) {
    std::error_code ec;
    fs::rename(temporary, final, ec);
    if (ec) {
        error = "cannot write " + Shown(final) + ": " + ec.message();
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.erase(temporary);
    return true;
}

namespace {

#ifndef _WIN32
// Made with the owner's rights alone: permissions changed after creating it would leave a moment in which
// another user could open it, and keep what was opened.
bool WriteSecret(const fs::path& path, const std::string& bytes) {
    std::error_code ignored;
    fs::remove(path, ignored);  // a leftover keeps the rights it was made with
    // O_EXCL makes the open fail, rather than reuse the file, if the name was created again after
    // the removal; 0600 gives the owner read and write only.
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (file < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(file, bytes.data() + done, bytes.size() - done);
        // A write that returns 0 or an error ends the loop, and the size check below then reports
        // failure.
        if (wrote <= 0) break;
        done += static_cast<size_t>(wrote);
    }
    return ::close(file) == 0 && done == bytes.size();
}
#endif

bool WriteWhole(const fs::path& path, const std::string& bytes, bool secret) {
#ifndef _WIN32
    if (secret) return WriteSecret(path, bytes);
#else
    (void)secret;
#endif
    // Checking the stream after close also catches failures that occur while flushing.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    return static_cast<bool>(file);
}

}  // namespace

bool Staging::WriteFile(const fs::path& final, const std::string& bytes, std::string& error, bool secret) {
    const fs::path temporary = Temporary(final);
    if (!WriteWhole(temporary, bytes, secret)) {
        error = "cannot write " + Shown(final);
        return false;
    }
    return Commit(temporary, final, error);
}

// Removal errors are ignored and the set is cleared regardless.
void Staging::RemoveLeftovers() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& temporary : pending_) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
    }
    pending_.clear();
}
