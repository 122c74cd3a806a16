// kf_publish: turns a game client folder into the server tree the launcher updates from.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/publisher/publish.h"

namespace {

const char kUsage[] =
    "usage: kf_publish --game DIR --out DIR --resinfover V --pack V --manifest1 V --manifest2 V\n"
    "                  [--debug] [--special PATTERN] [--format-word N] [--miniver FILE]\n"
    "Writes zuRelease/ (or zuDebug/) with both manifests, zuReleasePack/ (or zuDebugPack/) with the\n"
    "package, every file's payload at its server path, and the [res] and [exe] (or [exeD]) sections of\n"
    "the miniver ini. Version texts need at least 4 characters. Files whose path below the game folder\n"
    "matches PATTERN (* and ?) go to the special manifest.\n";

std::wstring Wide(const char* text) { return std::wstring(text, text + std::strlen(text)); }

}  // namespace

int main(int argc, char** argv) {
    PublishOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (flag == "--debug") {
            options.debug = true;
            continue;
        }
        if (!value) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        ++i;
        if (flag == "--game") options.game = value;
        else if (flag == "--out") options.out = value;
        else if (flag == "--miniver") options.miniver = value;
        else if (flag == "--resinfover") options.resInfoVersion = Wide(value);
        else if (flag == "--pack") options.packVersion = Wide(value);
        else if (flag == "--manifest1") options.manifest1Version = Wide(value);
        else if (flag == "--manifest2") options.manifest2Version = Wide(value);
        else if (flag == "--special") options.specialPattern = Wide(value);
        else if (flag == "--format-word") options.formatWord = static_cast<uint16_t>(std::atoi(value));
        else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (options.game.empty() || options.out.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    PublishSummary summary;
    std::string error;
    if (!Publish(options, summary, error)) {
        std::fprintf(stderr, "kf_publish: %s\n", error.c_str());
        return 1;
    }
    std::printf("published %d main and %d special files (%llu bytes); package %s\n", summary.mainFiles,
                summary.specialFiles, static_cast<unsigned long long>(summary.bytes), summary.package.string().c_str());
    return 0;
}
