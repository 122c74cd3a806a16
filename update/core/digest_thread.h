// Hashing beside writing: a large record's pieces are hashed on a thread of their own while the caller
// inflates and writes them, so a record costs the longer of the two rather than their sum.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "update/core/sha256.h"
#include "update/core/stream_inflate.h"

class DigestThread {
public:
    // Copies of pieces waiting to be hashed, at most: the memory a record may take beside its pieces.
    static constexpr size_t kQueueBytes = 8u << 20;

    DigestThread();
    ~DigestThread();
    DigestThread(const DigestThread&) = delete;
    DigestThread& operator=(const DigestThread&) = delete;

    // Starts a digest, dropping what an abandoned one left.
    void Begin();
    // Hashes a copy of the piece; hashed on the caller's thread when no thread could be started.
    void Add(const void* bytes, size_t count);
    // The digest of what was added since Begin, once all is hashed (lower-case hexadecimal; empty when
    // the system could not hash).
    std::string Finish();

private:
    void Run();
    void Loop();
    void WaitIdle(std::unique_lock<std::mutex>& hold);

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::string> queue_;
    size_t queued_ = 0;
    bool busy_ = false;
    bool stopping_ = false;
    std::unique_ptr<Sha256> hash_;
    std::thread thread_;
};

// Hands inflated bytes on to `out` and has `digests` hash them on the way.
class ThreadDigestingOutput : public InflateOutput {
public:
    ThreadDigestingOutput(InflateOutput& out, DigestThread& digests) : out_(out), digests_(digests) { digests_.Begin(); }
    bool Write(const void* bytes, size_t count) override {
        digests_.Add(bytes, count);
        return out_.Write(bytes, count);
    }
    std::string HexDigest() { return digests_.Finish(); }

private:
    InflateOutput& out_;
    DigestThread& digests_;
};
