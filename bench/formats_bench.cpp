// Package extraction and manifest comparison, measured under wine.
//   formats_bench install PACKAGE PROGRAM_DIR   the launcher's InstallPackage
//   formats_bench bare PACKAGE OUT_DIR          a bare loop: read each record, uncompress, write
//   formats_bench compare ENTRIES               CompareWith over two manifests of ENTRIES entries
// Each prints its wall time and the process's peak working set.
#include <windows.h>
#include <psapi.h>
#include <zlib.h>

#include <cstdio>
#include <string>

#include "bench/bench_clock.h"
#include "base/core/text.h"
#include "base/folders.h"
#include "app/global_module.h"
#include "base/message_box.h"
#include "update/core/container.h"
#include "update/core/package_format.h"
#include "update/file_io.h"
#include "update/manifest_file.h"
#include "update/package_file.h"

namespace {

// Peak working set of the whole process since it started, in MiB (2^20 bytes).
double PeakMiB() {
    PROCESS_MEMORY_COUNTERS counters = {};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return double(counters.PeakWorkingSetSize) / (1 << 20);
}

int Install(const std::wstring& package, const std::wstring& programDir) {
    std::wstring moduleDir = programDir;
    // Overrides the folders with a roaming folder inside PROGRAM_DIR and with PROGRAM_DIR written
    // with forward slashes; this happens before CGlobalModule is constructed.
    OverrideFoldersForTesting(programDir + L"roaming\\", ReplaceAll(moduleDir, L"\\", L"/"));
    CGlobalModule app(ModuleSetup::FromProcess());
    app.update->clientDir = app.update->gameDir + L"zuRelease/";
    // Every message box the install would show is printed instead and answered IDOK, so the run
    // never waits for input.
    SetMessageBoxHandler([](HWND, const std::wstring& text, const std::wstring& caption, UINT) {
        std::wprintf(L"message: %ls / %ls\n", text.c_str(), caption.c_str());
        return IDOK;
    });
    // Timing starts after setup, so only InstallPackage is measured.
    const double start = Now();
    const bool installed = InstallPackage(package);
    std::printf("install: %.2f s, peak working set %.1f MiB, %s\n", Now() - start, PeakMiB(), installed ? "ok" : "FAILED");
    return installed ? 0 : 1;
}

int Bare(const std::wstring& package, const std::wstring& outDir) {
    const double start = Now();
    FileSource source(package);
    PackageHeader header;
    ReadPackageHeader(source, header);
    // The folder table is read at the offset given in the header, then the cursor moves back to
    // the fixed start of the records.
    PackageCursor cursor(source, header.folderTableOffset);
    std::vector<std::wstring> folders;
    ReadPackageFolders(cursor, folders);
    cursor.MoveTo(kPackageRecordsOffset);
    size_t largest = 0;
    for (int i = 0; i < header.recordCount; ++i) {
        PackageRecord record;
        std::string compressed, content(0, '\0');
        ReadRecordHeader(cursor, record);
        cursor.ReadBytes(record.compressedLength, compressed);
        content.resize(record.inflatedLength);
        // uncompress takes the buffer's capacity in size and returns there the number of bytes it
        // produced, and WriteFile writes that many.
        uLongf size = record.inflatedLength;
        uncompress(reinterpret_cast<Bytef*>(&content[0]), &size, reinterpret_cast<const Bytef*>(compressed.data()),
                   static_cast<uLong>(compressed.size()));
        const std::wstring path = outDir + FormatText(L"%d.bin", i);
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, content.data(), static_cast<DWORD>(size), &written, nullptr);
        CloseHandle(file);
        largest = std::max<size_t>(largest, record.inflatedLength);
    }
    std::printf("bare: %.2f s, peak working set %.1f MiB, largest record %.1f MiB\n", Now() - start, PeakMiB(),
                double(largest) / (1 << 20));
    return 0;
}

// The map is filled directly: the format's 16-bit entry count stops at 32,767 entries per manifest,
// but the comparison itself is measured at any size.
int Compare(int entries) {
    CGlobalModule app(ModuleSetup::FromProcess());
    app.downloader = std::make_unique<HTTPDownloader>(0);
    ManifestFile current(0), stored(0);
    for (int i = 0; i < entries; ++i) {
        ManifestEntry entry;
        entry.name = FormatText(L"data/file%d.dat", i);
        // Each entry gets its own hash: i = 2 gives 00003dde00000002hash, and TagOf derives the
        // entry's tag from that hash.
        entry.hash = FormatText(L"%08x%08xhash", i * 7919, i);
        entry.size = 1000;
        entry.tag = TagOf(entry.hash);
        entry.relativePath = L"data\\" + entry.name;
        current.payload.entries[entry.name] = entry;
        // The change is made after current has its copy, so only stored differs, at entries 0,
        // 100, 200 and so on; 1000 entries give 10 differences.
        if (i % 100 == 0) entry.hash += L"x";  // 1 in 100 changed
        stored.payload.entries[entry.name] = entry;
    }
    const double start = Now();
    // Only the comparison is timed. Its return value is reported as bytes, and toFetch as the
    // number of entries to fetch.
    const int bytes = current.CompareWith(stored);
    std::printf("compare: %d entries, %d to fetch (%d bytes) in %.1f ms\n", entries, current.toFetch, bytes,
                (Now() - start) * 1000);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // install and bare need exactly two more arguments and compare needs one; anything else prints
    // the usage and returns 2.
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"install" && argc == 4) return Install(argv[2], argv[3]);
    if (mode == L"bare" && argc == 4) return Bare(argv[2], argv[3]);
    // _wtoi gives 0 for text that is not a number, and then Compare runs over empty manifests.
    if (mode == L"compare" && argc == 3) return Compare(_wtoi(argv[2]));
    std::fprintf(stderr, "usage: formats_bench install PACKAGE PROGRAM_DIR | bare PACKAGE OUT_DIR | compare ENTRIES\n");
    return 2;
}
