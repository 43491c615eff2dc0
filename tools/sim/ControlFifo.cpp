// The simulator's control pipe.
#include "tools/sim/ControlFifo.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Owns a named pipe and cuts the bytes written to it into lines without blocking the reader.
// Create has to succeed before ReadLines is used; an unfinished line waits in partial_ for a later
// call.
constexpr size_t LongestControlLine = 4096;

} // namespace

ControlFifo::~ControlFifo()
{
    if (readFd_ < 0)
        return;
    // Removed only while the name still leads to our pipe.
    struct stat now {};
    if (::lstat(path_.c_str(), &now) == 0 && now.st_dev == device_ && now.st_ino == inode_)
        ::unlink(path_.c_str());
    ::close(readFd_);
    if (keepOpenFd_ >= 0)
        ::close(keepOpenFd_);
}

bool ControlFifo::Create(const std::string& path, std::string& error)
{
    // Fails if the name already exists, so an existing file is not taken over.
    if (::mkfifo(path.c_str(), 0600) != 0) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) {
        error = "cannot open " + path + ": " + std::strerror(errno ? errno : EINVAL);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    path_ = path;
    readFd_ = fd;
    device_ = info.st_dev;
    inode_ = info.st_ino;
    // With a writer of our own, the pipe does not report end of file when the last outside writer
    // closes. A non-blocking open for writing needs a reader, so this comes second.
    keepOpenFd_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    return true;
}

std::vector<std::string> ControlFifo::ReadLines()
{
    std::vector<std::string> lines;
    char chunk[512];
    for (;;) {
        ssize_t n = ::read(readFd_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i) {
            char c = chunk[i];
            // Empty lines are dropped, so CR LF ends one line, not two.
            if (c == '\n' || c == '\r') {
                if (!partial_.empty())
                    lines.push_back(partial_);
                partial_.clear();
            } else if (partial_.size() < LongestControlLine) {
                // Bytes beyond the limit are discarded up to the line end; the shortened line is
                // still returned.
                partial_.push_back(c);
            }
        }
    }
    return lines;
}
