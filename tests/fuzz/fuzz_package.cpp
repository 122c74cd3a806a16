// libFuzzer target: any bytes as a package, walked as the launcher unpacks it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "update/core/package_walk.h"

namespace {

class Discard : public PackageSink {
public:
    bool OnFolders(const std::vector<std::wstring>&) override { return true; }
    bool OnFile(const std::wstring&, const std::wstring&, const std::string&) override { return true; }
    bool OnManifest(int, const std::wstring&, const std::string&) override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemorySource source(std::string(reinterpret_cast<const char*>(data), size));
    Discard sink;
    WalkPackage(source, sink);
    return 0;
}
