// libFuzzer target: any bytes as a package, walked as the launcher unpacks it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "update/core/package_walk.h"

namespace {

class DiscardFile : public FileOutput {
public:
    bool Write(const void*, size_t) override { return true; }
    Failure WriteFailure() const override { return Failure(); }
    Failure Commit() override { return Failure(); }
};

class Discard : public PackageSink {
public:
    Failure OnFolders(const std::vector<std::wstring>&) override { return Failure(); }
    Failure OnFile(const std::wstring&, const std::wstring&, std::unique_ptr<FileOutput>& out) override {
        out = std::make_unique<DiscardFile>();
        return Failure();
    }
    Failure OnManifest(int, const std::wstring&, const std::string&) override { return Failure(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemorySource source(std::string(reinterpret_cast<const char*>(data), size));
    Discard sink;
    WalkPackage(source, sink, L"fuzz");
    return 0;
}
