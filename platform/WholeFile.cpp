// Bounded whole-file reading with a non-blocking open.
#include "platform/WholeFile.h"

#include "platform/SystemError.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t Chunk = 64 * 1024;

bool IsPipe(const struct stat& st)
{
    return S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

// Waits until a non-blocking pipe has bytes or its end; false when interrupted.
bool WaitForBytes(int fd, const WholeFileRead& how)
{
    pollfd entry{fd, POLLIN, 0};
    while (::poll(&entry, 1, -1) < 0) {
        if (errno != EINTR || (how.Interrupted && how.Interrupted()))
            return false;
    }
    return true;
}

// Reads to the end, or to MaxBytes (+1 to tell a longer file). `path` names the
// file for the system-error question; empty for a descriptor of the caller's.
// `expected` is the size the file had when opened (0: unknown, a pipe): reads are
// cut to it, so a small file costs no 64 KB of zeroed space, and one more byte
// tells its end (or that it grew, after which whole chunks are read again).
WholeFileStatus ReadAll(int fd, const WholeFileRead& how, const std::string& path, size_t expected,
                        std::string& contents)
{
    contents.clear();
    const size_t limit = how.FrontOnly ? how.MaxBytes : how.MaxBytes + 1;
    while (contents.size() < limit) {
        size_t old = contents.size();
        size_t want = std::min(Chunk, limit - old);
        if (old < expected)
            want = std::min(want, expected - old);
        else if (old == expected && expected != 0)
            want = std::min<size_t>(want, 1);
        contents.resize(old + want);
        ssize_t n = ::read(fd, contents.data() + old, want);
        contents.resize(old + static_cast<size_t>(std::max<ssize_t>(n, 0)));
        if (n > 0)
            continue;
        if (n == 0)
            return WholeFileStatus::Read;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!WaitForBytes(fd, how))
                return WholeFileStatus::Interrupted;
            continue;
        }
        if (errno == EINTR) {
            if (how.Interrupted && how.Interrupted())
                return WholeFileStatus::Interrupted;
            continue;
        }
        if (path.empty() || !RetryAfterSystemError(errno, FileAccess::Reading, path))
            return WholeFileStatus::ReadFailed;
    }
    return how.FrontOnly ? WholeFileStatus::Read : WholeFileStatus::TooLarge;
}

WholeFileStatus ReadChecked(int fd, const WholeFileRead& how, const std::string& path, std::string& contents)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return WholeFileStatus::ReadFailed;
    if (!S_ISREG(st.st_mode) && !(how.AcceptPipes && IsPipe(st)))
        return WholeFileStatus::NotRegular;
    if (S_ISREG(st.st_mode) && !how.FrontOnly && static_cast<uint64_t>(st.st_size) > how.MaxBytes)
        return WholeFileStatus::TooLarge; // not even read
    size_t expected = 0;
    if (S_ISREG(st.st_mode)) {
        expected = std::min(static_cast<size_t>(st.st_size), how.MaxBytes);
        contents.reserve(expected + 1);
    }
    return ReadAll(fd, how, path, expected, contents);
}

} // namespace

WholeFileStatus ReadWholeFile(const std::string& path, const WholeFileRead& how, std::string& contents)
{
    contents.clear();
    if (path.empty())
        return WholeFileStatus::CannotOpen;
    int fd;
    do
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    while (fd < 0 && (errno == EINTR || RetryAfterSystemError(errno, FileAccess::Reading, path)));
    if (fd < 0)
        return WholeFileStatus::CannotOpen;
    WholeFileStatus status = ReadChecked(fd, how, path, contents);
    if (::close(fd) != 0 && status == WholeFileStatus::Read)
        status = WholeFileStatus::ReadFailed;
    if (status != WholeFileStatus::Read)
        contents.clear();
    return status;
}

WholeFileStatus ReadWholeDescriptor(int fd, const WholeFileRead& how, std::string& contents)
{
    contents.clear();
    WholeFileStatus status = ReadChecked(fd, how, {}, contents);
    if (status != WholeFileStatus::Read)
        contents.clear();
    return status;
}

bool WriteAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}
