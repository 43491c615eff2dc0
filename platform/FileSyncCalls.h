// The three calls that put a replaced file in place for good: the new file's
// data synced, the rename over the old name, then the directory synced so the
// rename itself is on the disk. Only in that order does a crash leave the old
// file or the whole new one at the name, never an empty or a torn one, and
// never the old one back after the new one was relied on. The savers make
// them through this seam, so that tests can hand in calls of their own that
// note the order, or fail a step as a failing disk would.
#pragma once

#include <string>

class FileSyncCalls {
public:
    virtual ~FileSyncCalls() = default;
    // As the system calls answer: 0 when done, else -1 with errno set.
    virtual int SyncFile(int fd) = 0;
    virtual int Rename(const std::string& from, const std::string& to) = 0;
    // True when the directory's entries have reached the disk.
    virtual bool SyncDirectory(const std::string& directory) = 0;

    // fsync, rename and the directory's fsync themselves.
    static FileSyncCalls& System();
};
