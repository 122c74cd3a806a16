// Download throughput: the downloader against a bare WinINet loop doing the same work.
// net_bench.exe BASE_URL ROUNDS OUT_FOLDER   (BASE_URL serves /big.bin and /small/0..1999.bin)
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "net/http_downloader.h"

namespace {

// Matches the /small/0..1999.bin files the server serves.
constexpr int kSmallFiles = 2000;

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

// Runs `work` once and returns its wall time in seconds, so each figure includes any setup done
// inside the lambda, such as starting threads.
template <typename Work>
double Timed(Work work) {
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    work();
    QueryPerformanceCounter(&end);
    return Seconds(start, end);
}

// The vector is taken by value, so sorting leaves the caller's order alone. For an even count it
// picks the upper middle: with 4 rounds, index 2.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// What the downloader does per request, with nothing around it: new session, same flags, same reads.
long long BareFetch(const std::wstring& url, const std::wstring& file, std::string* memory) {
    wchar_t host[256] = {}, path[2048] = {};
    URL_COMPONENTSW parts = {};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = 256;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = 2048;
    InternetCrackUrlW(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts);
    HINTERNET session = InternetOpenW(L"bare", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    HINTERNET connection = InternetConnectW(session, host, parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    // These flags bypass the WinINet cache for both reading and writing, so every run goes to the
    // server.
    HINTERNET request = HttpOpenRequestW(connection, L"GET", path, nullptr, nullptr, nullptr,
                                         INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE, 0);
    HttpSendRequestW(request, nullptr, 0, nullptr, 0);
    // With `memory` set, no file is opened; INVALID_HANDLE_VALUE marks this and also skips the
    // CloseHandle below.
    HANDLE out = memory ? INVALID_HANDLE_VALUE
                        : CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, 0, nullptr);
    // thread_local gives each of BareTwoThreads' workers its own 10 KiB buffer.
    static thread_local char buffer[10240];
    long long total = 0;
    DWORD read = 0, written = 0;
    // Reading stops when a read fails or returns zero bytes, which marks the end of the body;
    // total counts the bytes received whatever the status code.
    while (InternetReadFile(request, buffer, sizeof buffer, &read) && read > 0) {
        if (memory) memory->append(buffer, read);
        else WriteFile(out, buffer, read, &written, nullptr);
        total += read;
    }
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    InternetCloseHandle(request);
    InternetCloseHandle(connection);
    InternetCloseHandle(session);
    return total;
}

struct Counter {
    std::atomic<int> finished{0};
    std::atomic<int> failed{0};
};

// Only DL_EVENT_FINISHED counts, with `a` as its result. failed is raised before finished, so a
// waiter that sees the last finish also sees every failure.
int CountFinished(DownloadTask* task, int event, int a, int) {
    if (event != DL_EVENT_FINISHED) return 0;
    auto* counter = static_cast<Counter*>(task->context);
    if (a != DL_OK) ++counter->failed;
    ++counter->finished;
    return 0;
}

// Queues every URL on a started two-worker downloader and waits for all of them.
int DownloaderFetch(const std::vector<std::wstring>& urls, const std::vector<std::wstring>& files, bool toMemory) {
    HTTPDownloader downloader(2);
    downloader.Start();
    Counter counter;
    for (size_t i = 0; i < urls.size(); ++i) {
        DownloadTask task;
        task.url = urls[i];
        task.savePath = files[i];
        task.toMemory = toMemory;
        task.callback = &CountFinished;
        task.context = &counter;
        // `counter` lives in this stack frame, so the wait below must see every task finish before
        // the function returns.
        downloader.AddTask(task);
    }
    while (counter.finished < static_cast<int>(urls.size())) Sleep(1);
    return counter.failed;
}

void BareTwoThreads(const std::vector<std::wstring>& urls, const std::vector<std::wstring>& files) {
    std::atomic<size_t> next{0};
    auto work = [&] {
        // Each thread claims the next index with an atomic increment until the list runs out, so
        // the two threads share the work without overlap.
        for (size_t i; (i = next++) < urls.size();) BareFetch(urls[i], files[i], nullptr);
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
}

}  // namespace

// Every URL of a list file (one per line), fetched by two bare threads into OUT_FOLDER.
int FetchList(const std::wstring& listFile, const std::wstring& out) {
    std::vector<std::wstring> urls, files;
    FILE* list = _wfopen(listFile.c_str(), L"r");
    char line[4096];
    while (list && std::fgets(line, sizeof line, list)) {
        std::string url = line;
        while (!url.empty() && (url.back() == '\n' || url.back() == '\r')) url.pop_back();
        if (url.empty()) continue;
        // Widens byte by byte, so only ASCII URLs come through unchanged.
        urls.push_back(std::wstring(url.begin(), url.end()));
        // Files are numbered by position among the kept URLs: the third URL goes to OUT\f2.bin.
        files.push_back(out + L"\\f" + std::to_wstring(files.size()) + L".bin");
    }
    if (list) std::fclose(list);
    const double seconds = Timed([&] { BareTwoThreads(urls, files); });
    std::printf("bare fetch: %zu files in %.0f ms\n", urls.size(), seconds * 1000);
    return 0;
}

int wmain(int argc, wchar_t** argv) {
    // `fetch LIST OUT` is checked first, because it also has four arguments.
    if (argc == 4 && std::wstring(argv[1]) == L"fetch") return FetchList(argv[2], argv[3]);
    if (argc < 4) {
        std::fprintf(stderr, "usage: net_bench BASE_URL ROUNDS OUT_FOLDER\n");
        return 2;
    }
    const std::wstring base = argv[1], out = argv[3];
    // A round count below 1, or text that is not a number, becomes one round.
    const int rounds = std::max(1, _wtoi(argv[2]));
    const std::wstring big = base + L"/big.bin", bigFile = out + L"\\big.bin";
    std::vector<std::wstring> smallUrls, smallFiles;
    for (int i = 0; i < kSmallFiles; ++i) {
        smallUrls.push_back(base + L"/small/" + std::to_wstring(i) + L".bin");
        smallFiles.push_back(out + L"\\s" + std::to_wstring(i) + L".bin");
    }

    std::vector<double> oursFile, oursMemory, bareFile, bareMemory, oursSmall, bareSmall;
    long long bigBytes = 0;
    int failures = 0;
    for (int round = 0; round < rounds; ++round) {
        // Each round runs the big file bare and then through the downloader, to file and to
        // memory, and then both small batches. bigBytes keeps the size from the last round's bare
        // file fetch.
        bareFile.push_back(Timed([&] { bigBytes = BareFetch(big, bigFile, nullptr); }));
        oursFile.push_back(Timed([&] { failures += DownloaderFetch({big}, {bigFile}, false); }));
        bareMemory.push_back(Timed([&] {
            std::string body;
            BareFetch(big, L"", &body);
        }));
        oursMemory.push_back(Timed([&] { failures += DownloaderFetch({big}, {bigFile}, true); }));
        bareSmall.push_back(Timed([&] { BareTwoThreads(smallUrls, smallFiles); }));
        oursSmall.push_back(Timed([&] { failures += DownloaderFetch(smallUrls, smallFiles, false); }));
    }
    const double mib = double(bigBytes) / (1 << 20);
    std::printf("big file: %.0f MiB, %d rounds, medians\n", mib, rounds);
    std::printf("  downloader to file     %8.1f MiB/s\n", mib / Median(oursFile));
    std::printf("  bare WinINet to file   %8.1f MiB/s\n", mib / Median(bareFile));
    std::printf("  downloader to memory   %8.1f MiB/s\n", mib / Median(oursMemory));
    std::printf("  bare WinINet to memory %8.1f MiB/s\n", mib / Median(bareMemory));
    // Throughput ratios divide bare time by downloader time: 9.5 s bare against 10 s for the
    // downloader gives 0.950, right at the target.
    std::printf("  ratio ours/bare (throughput): file %.3f, memory %.3f   (target >= 0.95)\n",
                Median(bareFile) / Median(oursFile), Median(bareMemory) / Median(oursMemory));
    std::printf("%d small files of 4 KiB, two workers against two bare threads\n", kSmallFiles);
    std::printf("  downloader   %7.2f s\n  bare WinINet %7.2f s\n", Median(oursSmall), Median(bareSmall));
    // This ratio divides the other way, time over time, so lower is better: 11 s against 10 s
    // gives 1.100.
    std::printf("  ratio ours/bare (time): %.3f   (target <= 1.1)\n", Median(oursSmall) / Median(bareSmall));
    std::printf("failed downloads: %d\n", failures);
    // Exits with 1 when any downloader task ended with a result other than DL_OK.
    return failures == 0 ? 0 : 1;
}
