// A to-file download that may go on from where an earlier attempt, on any mirror or before a restart,
// stopped: its partial body stays under the target name, and "<target>.kfresume" names the object it
// belongs to.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <string>

#include "net/core/resume_rules.h"
#include "net/download_task.h"

// The kept part of a resumable task's body, when one may be continued.
struct KeptBody {
    bool usable = false;
    uint64_t bytes = 0;
    ResumeRecord record;
};

KeptBody FindKeptBody(const DownloadTask& task);

// The record of the object a resumable task's kept body belongs to, as text; empty when none is kept.
std::string KeptBodyIdentity(const DownloadTask& task);

// Asks the request for the rest of the kept body; false when the headers could not be added.
bool AskForRest(HINTERNET request, const KeptBody& kept);

// Where this answer's body goes in the target file: 0 for a whole body (whose record is then kept, when
// the task is resumable and the answer names its object), the kept bytes for a continuation; -1 when
// the answer cannot continue what is kept, which is dropped then.
int64_t BodyOffset(const DownloadTask& task, HINTERNET request, DWORD status, DWORD contentLength,
                   const KeptBody& kept);

// Drops what a resumable task keeps (its body is complete, or belongs to another object).
void ForgetKeptBody(const DownloadTask& task);
