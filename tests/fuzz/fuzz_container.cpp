// libFuzzer target: any bytes as a container (manifest file or file payload).
#include <cstddef>
#include <cstdint>
#include <string>

#include "update/core/container.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string payload;
    InflateContainer(std::string(reinterpret_cast<const char*>(data), size), payload);
    return 0;
}
