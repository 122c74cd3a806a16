#include "tools/publisher/staging.h"

#include <fstream>

#include "tools/publisher/game_files.h"

namespace fs = std::filesystem;

fs::path Staging::Temporary(const fs::path& final) {
    fs::path temporary = final;
    temporary += ".kfpart";
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.insert(temporary);
    return temporary;
}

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

bool Staging::WriteFile(const fs::path& final, const std::string& bytes, std::string& error) {
    const fs::path temporary = Temporary(final);
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        error = "cannot write " + Shown(final);
        return false;
    }
    return Commit(temporary, final, error);
}

void Staging::RemoveLeftovers() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& temporary : pending_) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
    }
    pending_.clear();
}
