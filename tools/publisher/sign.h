// The operator's signing key and the detached signatures beside what the launcher runs or trusts: both
// manifests and the package of the version the miniver ini names, the miniver ini itself, the version
// files written by hand (js/*, betaVer.txt, app.ini) and the upgrader, each "<object>.sig".
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The key files a new key pair is written to, in `folder`: hexadecimal text, one line each.
constexpr const char* kPrivateKeyFile = "operator.key";  // X, Y and d: keep it away from the server
constexpr const char* kPublicKeyFile = "operator.pub";   // the uncompressed point, for the launcher's build

// Writes a new key pair into `folder` (made when missing); refuses to replace an existing private key.
bool WriteNewKeys(const std::filesystem::path& folder, std::string& error);
// The key a key file holds, as raw bytes of `bytes` length; false with `error` otherwise.
bool ReadKeyFile(const std::filesystem::path& path, size_t bytes, std::string& key, std::string& error);

// The raw SHA-256 of a file, read in pieces; empty when it cannot be read.
std::string FileDigest(const std::filesystem::path& path);

struct SignOptions {
    std::filesystem::path key;       // the private key file
    std::filesystem::path out;       // the server tree
    std::filesystem::path miniver;   // default: out/miniver.ini
    std::filesystem::path upgrader;  // when given, copied to where the launcher fetches it
    bool debug = false;
};

// Where the launcher fetches the upgrader from, below the tree.
std::filesystem::path UpgraderPath(const std::filesystem::path& out);
// The objects of the tree that carry a signature: those the miniver ini names and the version files and
// upgrader present. False with `error` when the miniver ini does not name a version.
bool SignedObjects(const std::filesystem::path& root, const std::filesystem::path& miniver, bool debug,
                   std::vector<std::filesystem::path>& objects, std::string& error);
// Copies the upgrader in and writes every signature; false with `error` at the first that fails.
bool SignTree(const SignOptions& options, std::string& error);
// Adds one line to `problems` for each object whose signature is missing or is not `publicKey`'s.
void CheckSignatures(const std::vector<std::filesystem::path>& objects, const std::string& publicKey,
                     std::vector<std::string>& problems);
