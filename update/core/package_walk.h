// Unpacking a package in the launcher's order, with the file system left to the caller: the folder
// table, then every file record, then the two manifest blobs. Stops at the first problem.
#pragma once

#include <string>
#include <vector>

#include "update/core/package_format.h"

class PackageSink {
public:
    virtual ~PackageSink() = default;
    // Each returns false to stop the walk (the sink has reported why).
    virtual bool OnFolders(const std::vector<std::wstring>& folders) = 0;
    virtual bool OnFile(const std::wstring& folder, const std::wstring& name, const std::string& content) = 0;
    virtual bool OnManifest(int index, const std::wstring& tag, const std::string& container) = 0;
};

struct PackageProblem {
    enum Kind {
        None,
        Corrupt,           // cut short, a count or length past the end, a bad folder table
        FolderOutOfRange,  // `value` is the index
        UnsafeName,        // a file would land outside the game folder; `name` says which
        InflateFailed,     // `value` is the zlib code, `name` the file
        SinkRefused,       // the sink stopped the walk
    } kind = None;
    int value = 0;
    std::wstring name;
};

PackageProblem WalkPackage(ByteSource& source, PackageSink& sink);
