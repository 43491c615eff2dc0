// Work files: created fresh beside their name and renamed over it.
#include "platform/WorkFile.h"

#include "platform/Directory.h"
#include "platform/Paths.h"
#include "platform/WholeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A fresh file beside `name`, filled, renamed over the name; the descriptor stays
// open for the caller when `keep` is set.
int Replace(const std::string& name, std::string_view contents, bool keep)
{
    std::string temporary;
    int fd = CreateTempFile(DirectoryOf(name), "~", temporary);
    if (fd < 0)
        return -1;
    bool done = WriteAll(fd, contents) && ::rename(temporary.c_str(), name.c_str()) == 0;
    if (!done) {
        ::unlink(temporary.c_str());
        ::close(fd);
        return -1;
    }
    if (keep)
        return fd;
    return ::close(fd) == 0 ? 0 : -1;
}

} // namespace

bool WriteWorkFile(const std::string& name, std::string_view contents)
{
    return Replace(name, contents, false) == 0;
}

std::FILE* CreateWorkFile(const std::string& name)
{
    int fd = Replace(name, {}, true);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file)
        ::close(fd);
    return file;
}

void RemoveWorkFile(const std::string& name)
{
    struct stat st;
    if (::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1)
        ::unlink(name.c_str());
}
