// The serial number file: reserve, then program.
#include "cli/SerialNumberFile.h"

#include "cli/FileKind.h"
#include "platform/Directory.h"
#include "platform/WholeFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Hands out numbers by a read, check and write-back cycle on a small text file. Reserve takes the
// mutex, then the lock file, and holds both until it returns; ReadNext and WriteNext take no lock
// themselves. Peek reads without either, so a parallel Reserve can outdate its answer. System call
// failures are reported through errno, which must still be that of the failed call when the
// message is built.
std::string Reason(const std::string& what, const std::string& path)
{
    return "serial number file: cannot " + what + " " + path + ": " + std::strerror(errno);
}

// The lock file held for one reservation; released by closing it.
class FileLock {
public:
    explicit FileLock(const std::string& path)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600))
    {
        while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FileLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    int fd_;
};

} // namespace

SerialNumberFile::SerialNumberFile(std::string path, uint64_t start, uint64_t step, FileSyncCalls& calls)
    : path_(std::move(path)), start_(start), step_(step == 0 ? 1 : step), calls_(calls)
{
}

// O_NONBLOCK: a named pipe at the name would hold a plain open until some
// writer came; opened at once, fstat tells what it is.
bool SerialNumberFile::ReadNext(const std::string& path, uint64_t start, uint64_t& next, std::string& error)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT) {
        next = start;
        return true;
    }
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        error = Reason("read", path);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    if (std::string refusal = NotRegularFile(info.st_mode); !refusal.empty()) {
        ::close(fd);
        error = "--serial-file " + path + ": " + refusal;
        return false;
    }
    // The whole file: a number is a few digits, so more than this is no number
    // file (and a read cut anywhere would take a part of it for the whole).
    constexpr size_t MostBytes = 4096;
    std::string content;
    char chunk[512];
    bool readFailed = false;
    while (content.size() <= MostBytes) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            readFailed = n < 0;
            break;
        }
        content.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    if (readFailed || content.size() > MostBytes)
        content = "not a number";
    while (!content.empty() && (content.back() == '\n' || content.back() == '\r'))
        content.pop_back();
    char* end = nullptr;
    errno = 0;
    unsigned long long value = content.empty() ? 0 : std::strtoull(content.c_str(), &end, 10);
    if (content.empty() || content.find_first_not_of("0123456789") != std::string::npos || errno == ERANGE) {
        error = "serial number file " + path + " does not hold a number (a decimal number and a line end)";
        return false;
    }
    next = value;
    return true;
}

bool SerialNumberFile::Check(const std::string& path, std::string& error)
{
    uint64_t next = 0;
    return ReadNext(path, 0, next, error);
}

// A new file beside the old one, synced, renamed over it, and the directory
// synced, so after a crash the file holds either the old number or the new one.
bool SerialNumberFile::WriteNext(uint64_t next, std::string& error) const
{
    std::string temporary = path_ + ".new-XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        error = Reason("write beside", path_);
        return false;
    }
    bool written = WriteAll(fd, std::to_string(next) + "\n") && calls_.SyncFile(fd) == 0;
    int savedErrno = errno;
    ::close(fd);
    if (!written || calls_.Rename(temporary, path_) != 0) {
        if (written)
            savedErrno = errno;
        ::unlink(temporary.c_str());
        errno = savedErrno;
        error = Reason("write", path_);
        return false;
    }
    if (!calls_.SyncDirectory(DirectoryOf(path_))) {
        // The rename is done but may not survive a power cut: say so rather than
        // program a chip on a number that could come back.
        error = Reason("sync the directory of", path_);
        return false;
    }
    return true;
}

bool SerialNumberFile::Reserve(uint64_t largest, uint64_t& number, std::string& error)
{
    std::lock_guard guard(mutex_);
    FileLock lock(path_ + ".lock");
    if (!lock.Held()) {
        error = Reason("lock", path_ + ".lock");
        return false;
    }
    uint64_t next = 0;
    if (!ReadNext(path_, start_, next, error))
        return false;
    if (next > largest) {
        error = "serial number " + std::to_string(next) + " is past the largest a chip can carry in this format (" +
                std::to_string(largest) + ")";
        return false;
    }
    if (next > UINT64_MAX - step_) {
        error = "serial number " + std::to_string(next) + " is the last one: the one after it would overflow";
        return false;
    }
    if (!WriteNext(next + step_, error))
        return false;
    number = next;
    return true;
}

bool SerialNumberFile::Peek(uint64_t& number, std::string& error) const
{
    return ReadNext(path_, start_, number, error);
}
