// FileSyncCalls for tests: each call is made as the system makes it and noted
// in order, with what it found then, so that a test can see that the data were
// written before the sync and that the sync came before the rename:
//
//     "sync 5 bytes"                      the file synced held 5 bytes
//     "rename 5 bytes to /tmp/x/serial"   the file renamed held 5 bytes
//     "sync directory /tmp/x"
//
// One step can be made to fail instead (with EIO, the call not made), as a
// failing disk would fail it.
#pragma once

#include "platform/FileSyncCalls.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <vector>

class RecordingSyncCalls final : public FileSyncCalls {
public:
    enum class Step { None, SyncFile, Rename, SyncDirectory };

    std::vector<std::string> calls;
    Step failing = Step::None;

    int SyncFile(int fd) override
    {
        struct stat st {};
        ::fstat(fd, &st);
        calls.push_back("sync " + std::to_string(st.st_size) + " bytes");
        return Fails(Step::SyncFile) ? -1 : System().SyncFile(fd);
    }

    int Rename(const std::string& from, const std::string& to) override
    {
        struct stat st {};
        ::stat(from.c_str(), &st);
        calls.push_back("rename " + std::to_string(st.st_size) + " bytes to " + to);
        return Fails(Step::Rename) ? -1 : System().Rename(from, to);
    }

    bool SyncDirectory(const std::string& directory) override
    {
        calls.push_back("sync directory " + directory);
        return !Fails(Step::SyncDirectory) && System().SyncDirectory(directory);
    }

private:
    bool Fails(Step step) const
    {
        if (failing != step)
            return false;
        errno = EIO;
        return true;
    }
};
