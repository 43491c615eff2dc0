// The system's side of FileSyncCalls.
#include "platform/FileSyncCalls.h"

#include "platform/Directory.h"

#include <cstdio>
#include <unistd.h>

namespace {

// Hands each step straight to the system and keeps no state, so the order of steps is the caller's
// duty.
class SystemFileSyncCalls final : public FileSyncCalls {
public:
    int SyncFile(int fd) override { return ::fsync(fd); }
    int Rename(const std::string& from, const std::string& to) override
    {
        return std::rename(from.c_str(), to.c_str());
    }
    // Without the leading :: this would call itself forever.
    bool SyncDirectory(const std::string& directory) override { return ::SyncDirectory(directory); }
};

} // namespace

FileSyncCalls& FileSyncCalls::System()
{
    static SystemFileSyncCalls calls;
    return calls;
}
