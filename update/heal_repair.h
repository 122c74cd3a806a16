// A repair that heals: the stored manifests' digests tell which files of the game folder are damaged or
// missing, and only those are fetched again, through the manifests' own downloads (each checked on
// arrival). The game folder then holds what a fresh install gives, and the stored manifests stay the
// ones the next start compares with.
#pragma once

#include <string>
#include <vector>

// Starts a heal from `hosts`: the files are checked on a thread of the session's own, with their
// progress on the login window, then the damaged ones are queued. False, with nothing changed, when the
// stored manifests cannot tell a damaged file (none stored, one unreadable, a hash text that is no
// digest) or no host is known: the caller repairs the old way then.
bool StartHealRepair(const std::vector<std::wstring>& hosts);

// A file download has ended, fetched or not: the heal ends with the last one it queued.
void OnHealFileEnded();
