// kf_publish: turns a game client folder into the server tree the launcher updates from, or reads such
// a tree back before it is uploaded.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/publisher/game_files.h"
#include "tools/publisher/progress.h"
#include "tools/publisher/publish.h"
#include "tools/publisher/sign.h"
#include "tools/publisher/verify.h"

namespace {

// Printed to stderr, with exit code 2, whenever Parse rejects the command line.
const char kUsage[] =
    "usage: kf_publish --game DIR --out DIR --resinfover V --pack V --manifest1 V --manifest2 V\n"
    "                  [--debug] [--special PATTERN] [--format-word N] [--miniver FILE]\n"
    "                  [--previous DIR] [--jobs N] [--sign-key FILE [--upgrader FILE]]\n"
    "       kf_publish --out DIR --sign-key FILE [--upgrader FILE] [--debug] [--miniver FILE]\n"
    "       kf_publish --verify DIR [--debug] [--miniver FILE] [--jobs N] [--public-key FILE]\n"
    "       kf_publish --new-key DIR\n"
    "Writes zuRelease/ (or zuDebug/) with both manifests, zuReleasePack/ (or zuDebugPack/) with the\n"
    "package, every file's payload at its server path, and the [res] and [exe] (or [exeD]) sections of\n"
    "the miniver ini. Version texts need at least 4 characters. Files whose path below the game folder\n"
    "matches PATTERN (* and ?) go to the special manifest. --previous names the last published tree:\n"
    "files whose content is unchanged take their payload from it instead of being compressed again.\n"
    "--jobs sets the number of threads (default: one per processor).\n"
    "--verify reads the tree the miniver ini names back (manifests, every payload, the package) and\n"
    "lists every object that does not match; the exit code is 1 when one does not. With --public-key\n"
    "the signatures are checked as well.\n"
    "--new-key writes a key pair to DIR (operator.key, operator.pub). --sign-key writes <object>.sig\n"
    "beside the manifests, the package, the miniver ini, the version files and the upgrader (copied to\n"
    "Kivo/dusk/official/Kivodusk.exe from --upgrader); without --game it signs the tree as it is.\n";

// Each char becomes one wide character of the same value. The version texts and the special
// pattern are taken this way.
std::wstring Wide(const char* text) { return std::wstring(text, text + std::strlen(text)); }

// Collects the options of all four modes from one pass over the arguments. main and Parse decide
// from the filled fields which mode runs.
struct Command {
    PublishOptions publish;
    VerifyOptions verify;
    SignOptions sign;
    std::string newKeyFolder;
    bool verifying = false;
};

// The options of signing and of keys; false for another option.
bool SetKeyOption(const std::string& flag, const char* value, Command& command) {
    // Returns false for an unknown flag, so SetOption's last branch reports it to Parse.
    if (flag == "--sign-key") command.sign.key = value;
    else if (flag == "--upgrader") command.sign.upgrader = value;
    else if (flag == "--public-key") command.verify.publicKey = value;
    else if (flag == "--new-key") command.newKeyFolder = value;
    else return false;
    return true;
}

// One option and its value; false for an unknown option.
bool SetOption(const std::string& flag, const char* value, Command& command) {
    PublishOptions& publish = command.publish;
    // Each branch consumes exactly one value, and repeating a flag keeps its last value.
    if (flag == "--game") publish.game = value;
    else if (flag == "--out") publish.out = value;
    else if (flag == "--previous") publish.previous = value;
    else if (flag == "--resinfover") publish.resInfoVersion = Wide(value);
    else if (flag == "--pack") publish.packVersion = Wide(value);
    else if (flag == "--manifest1") publish.manifest1Version = Wide(value);
    else if (flag == "--manifest2") publish.manifest2Version = Wide(value);
    else if (flag == "--special") publish.specialPattern = Wide(value);
    else if (flag == "--format-word") publish.formatWord = static_cast<uint16_t>(std::atoi(value));
    else if (flag == "--miniver") publish.miniver = command.verify.miniver = value;
    else if (flag == "--jobs") publish.threads = command.verify.threads = static_cast<unsigned>(std::max(1, std::atoi(value)));
    else if (flag == "--verify") command.verify.root = value;
    else return SetKeyOption(flag, value, command);
    // Stays true once any --verify has been seen.
    command.verifying = command.verifying || flag == "--verify";
    return true;
}

bool Parse(int argc, char** argv, Command& command) {
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        // --debug is the only flag without a value, so it is tested before a value is taken.
        if (flag == "--debug") {
            command.publish.debug = command.verify.debug = true;
        } else if (i + 1 >= argc || !SetOption(flag, argv[++i], command)) {
            return false;
        }
    }
    // Copied after the loop so the order of the flags does not matter.
    command.sign.out = command.publish.out;
    command.sign.miniver = command.publish.miniver;
    command.sign.debug = command.publish.debug;
    // No --game but a key means the existing tree is only signed.
    const bool signingOnly = command.publish.game.empty() && !command.sign.key.empty();
    // Verifying and making keys need nothing else. Publishing or signing also needs --out, so
    // "--game g" alone is rejected.
    return command.verifying || !command.newKeyFolder.empty() ||
           ((!command.publish.game.empty() || signingOnly) && !command.publish.out.empty());
}

// Returns the exit code so callers can return it directly.
int Failed(const std::string& error) {
    std::fprintf(stderr, "kf_publish: %s\n", error.c_str());
    return 1;
}

int RunVerify(const VerifyOptions& options) {
    VerifyReport report;
    std::string error;
    if (!Verify(options, report, error)) return Failed(error);
    for (const std::string& warning : report.warnings) std::printf("warning: %s\n", warning.c_str());
    for (const std::string& problem : report.problems) std::printf("mismatch: %s\n", problem.c_str());
    const std::string verdict =
        report.problems.empty() ? "all match" : std::to_string(report.problems.size()) + " do not match";
    std::printf("verified %s objects: %s\n", std::to_string(report.objects).c_str(), verdict.c_str());
    // A failed read exits 1 through Failed, and mismatches exit 1 as well.
    return report.problems.empty() ? 0 : 1;
}

// Publishes when a game is given, then signs when a key is.
int RunPublish(const PublishOptions& options, const SignOptions& sign) {
    PublishSummary summary;
    std::string error;
    // With no game given, only signing is left to do.
    if (!options.game.empty()) {
        if (!Publish(options, summary, error)) return Failed(error);
        std::printf("%s\n", SummaryText(summary).c_str());
    }
    // Without a key, publishing alone is the whole job.
    if (sign.key.empty()) return 0;
    if (!SignTree(sign, error)) return Failed(error);
    std::printf("signed with %s\n", Shown(sign.key).c_str());
    return 0;
}

int RunNewKey(const std::string& folder) {
    std::string error;
    if (!WriteNewKeys(folder, error)) return Failed(error);
    std::printf("wrote %s and %s in %s\n", kPrivateKeyFile, kPublicKeyFile, folder.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Command command;
    if (!Parse(argc, argv, command)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Decides whether progress is drawn as a redrawn bar or printed as one line per file.
    const bool terminal = StderrIsTerminal();
    command.publish.log = command.verify.log = stderr;
    command.publish.terminal = command.verify.terminal = terminal;
    // --new-key wins over every other mode given with it.
    if (!command.newKeyFolder.empty()) return RunNewKey(command.newKeyFolder);
    return command.verifying ? RunVerify(command.verify) : RunPublish(command.publish, command.sign);
}
