// libFuzzer target: any bytes as a package, walked as the launcher unpacks it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "update/core/package_walk.h"

namespace {

class Discard : public PackageSink {
public:
    Failure OnFolders(const std::vector<std::wstring>&) override { return Failure(); }
    Failure OnFile(const std::wstring&, const std::wstring&, const std::string&) override { return Failure(); }
    Failure OnManifest(int, const std::wstring&, const std::string&) override { return Failure(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemorySource source(std::string(reinterpret_cast<const char*>(data), size));
    Discard sink;
    WalkPackage(source, sink, L"fuzz");
    return 0;
}
