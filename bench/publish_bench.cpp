// Yardsticks for the operator's publisher, measured under wine like kf_publish.exe itself.
//   publish_bench zlib DIR [K N]      one zlib pass (level 6, one thread) over every file below DIR, or
//                                     over the K-th of every N files (N of them side by side share the
//                                     pass out over N processors)
//   publish_bench sha DIR             one SHA-256 pass (the launcher's own, one thread) over the same bytes
// Each prints its wall time.
#include <windows.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "update/core/sha256.h"

namespace {

// Hands the files below `folder` (the `part`-th of every `parts`) to `piece` in pieces of 1 MiB, `last`
// with the end of each file.
unsigned long long ReadAll(const wchar_t* folder, const std::function<void(const unsigned char*, size_t, bool)>& piece,
                           int part = 0, int parts = 1) {
    std::vector<unsigned char> buffer(1 << 20);
    unsigned long long read = 0;
    int index = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || index++ % parts != part) continue;
        std::ifstream file(entry.path(), std::ios::binary);
        do {
            file.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
            read += static_cast<size_t>(file.gcount());
            piece(buffer.data(), static_cast<size_t>(file.gcount()), !file);
        } while (file);
    }
    return read;
}

int ZlibPass(const wchar_t* folder, int part, int parts) {
    std::vector<unsigned char> out(256 << 10);
    unsigned long long written = 0;
    z_stream stream = {};
    deflateInit(&stream, 6);
    const double start = Now();
    const unsigned long long read = ReadAll(folder, [&](const unsigned char* data, size_t size, bool last) {
        stream.next_in = const_cast<unsigned char*>(data);
        stream.avail_in = static_cast<uInt>(size);
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            written += out.size() - stream.avail_out;
        } while (stream.avail_out == 0);
        if (last) deflateReset(&stream);
    }, part, parts);
    std::printf("zlib pass: %.2f s, %.1f MiB in, %.1f MiB out\n", Now() - start, read / 1048576.0, written / 1048576.0);
    deflateEnd(&stream);
    return 0;
}

int ShaPass(const wchar_t* folder) {
    const double start = Now();
    auto hash = std::make_unique<Sha256>();
    const unsigned long long read = ReadAll(folder, [&](const unsigned char* data, size_t size, bool last) {
        hash->Update(data, size);
        if (last) {
            hash->HexDigest();  // one digest per file, as the publisher makes
            hash = std::make_unique<Sha256>();
        }
    });
    std::printf("sha256 pass: %.2f s, %.1f MiB\n", Now() - start, read / 1048576.0);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"zlib" && argc == 3) return ZlibPass(argv[2], 0, 1);
    if (mode == L"zlib" && argc == 5) return ZlibPass(argv[2], std::stoi(argv[3]), std::stoi(argv[4]));
    if (mode == L"sha" && argc == 3) return ShaPass(argv[2]);
    std::fprintf(stderr, "usage: publish_bench zlib DIR [K N] | sha DIR\n");
    return 2;
}
