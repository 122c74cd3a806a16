// Hashing beside writing: a large record's pieces are hashed on a thread of their own while the caller
// inflates and writes them and goes on to the next record, so staging costs the longer of the two rather
// than their sum. Each record's commit (its digest into the stage's index) runs once its digest is known,
// all of them in the order the records were handed over.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/core/failure.h"
#include "update/core/sha256.h"
#include "update/core/stream_inflate.h"

class DigestThread {
public:
    // Takes a record's digest (lower-case hexadecimal; empty when the system could not hash).
    using Commit = std::function<Failure(const std::string& hexDigest)>;
    // Copies of pieces waiting to be hashed, at most: the memory staging may take beside its pieces.
    static constexpr size_t kQueueBytes = 8u << 20;

    DigestThread();
    ~DigestThread();
    DigestThread(const DigestThread&) = delete;
    DigestThread& operator=(const DigestThread&) = delete;

    // A piece of the current record: a copy is hashed on the thread (on the caller's when no thread
    // could be started).
    void Add(const void* bytes, size_t count);
    // Ends the current record: `commit` gets the digest of its pieces.
    void Finish(Commit commit);
    // Abandons the current record's pieces.
    void Drop();
    // A record hashed by the caller: `commit` gets `hexDigest` in its turn.
    void Pass(std::string hexDigest, Commit commit);
    // The first failure a commit returned so far.
    Failure Failed();
    // Waits until every commit has run; the first failure one returned.
    Failure Drain();

private:
    struct Item {
        enum Kind { kPiece, kFinish, kDrop, kPass } kind;
        std::string bytes;  // a piece, or a passed digest
        Commit commit;
    };

    void Push(Item item);
    void Handle(Item& item);
    void RunCommit(const Commit& commit, const std::string& hexDigest);
    void Run();
    void Loop();

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Item> queue_;
    size_t queued_ = 0;
    bool busy_ = false;
    bool waiting_ = false;   // the caller waits for room or for the end
    bool stopping_ = false;
    Failure failure_;
    std::unique_ptr<Sha256> hash_;
    std::thread thread_;
};

// Hands inflated bytes on to `out` and has `digests` hash them on the way.
class ThreadDigestingOutput : public InflateOutput {
public:
    ThreadDigestingOutput(InflateOutput& out, DigestThread& digests) : out_(out), digests_(digests) {}
    bool Write(const void* bytes, size_t count) override {
        digests_.Add(bytes, count);
        return out_.Write(bytes, count);
    }

private:
    InflateOutput& out_;
    DigestThread& digests_;
};
