// Whole-or-nothing file replacement: temporary file beside the target, fsync,
// rename, fsync of the directory.
#include "platform/AtomicFile.h"

#include "platform/Directory.h"
#include "platform/SystemError.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string RandomSuffix()
{
    static std::mt19937 generator{std::random_device{}()};
    static const char chars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::uniform_int_distribution<int> pick(0, 35);
    std::string s(6, '0');
    for (char& c : s)
        c = chars[pick(generator)];
    return s;
}

constexpr int MaxLinkHops = 40; // as the kernel allows before ELOOP

// The file a name stands for: a symbolic link is followed so that the link
// survives the save and the file it points to is written, also when that file
// does not exist yet (a dangling link). A loop leaves the name itself, which the
// save then replaces.
std::string ResolveTarget(const std::string& path)
{
    std::string name = path;
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        struct stat st;
        if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return name;
        std::string target(PATH_MAX, '\0');
        ssize_t n = ::readlink(name.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<size_t>(n) >= target.size())
            return path;
        target.resize(static_cast<size_t>(n));
        name = target[0] == '/' ? target : DirectoryOf(name) + "/" + target;
    }
    return path;
}

} // namespace

AtomicFile::AtomicFile(std::string path, FileSyncCalls& calls) : path_(std::move(path)), calls_(calls) {}

AtomicFile::~AtomicFile()
{
    Discard();
}

// A write-protected medium, a write fault or a full disk: the user may mend it
// (another diskette, some room made) and have the step tried again.
bool AtomicFile::AskRetry(int error) const
{
    return RetryAfterSystemError(error, FileAccess::Writing, path_);
}

bool AtomicFile::Fail(const char* what, int error)
{
    return Fail(std::string(what) + ": " + std::strerror(error));
}

bool AtomicFile::Fail(const std::string& reason)
{
    if (!failed_)
        error_ = reason;
    failed_ = true;
    return false;
}

bool AtomicFile::Open()
{
    if (fd_ >= 0 || failed_)
        return !failed_;
    if (path_.empty())
        return Fail("open", ENOENT);
    path_ = ResolveTarget(path_);

    struct stat st;
    bool exists = ::stat(path_.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        return Fail("open", EISDIR);
    // Never opened: a FIFO's open fails without a reader and its writes wait on
    // one; a socket cannot be opened at all.
    if (exists && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)))
        return Fail(std::string("open: ") + (S_ISFIFO(st.st_mode) ? "a FIFO" : "a socket") + ", not a file");
    // A device cannot be replaced by a rename, and a rename would split
    // a file with other hard links from them: those are written in place.
    if (exists && (!S_ISREG(st.st_mode) || st.st_nlink > 1))
        return OpenInPlace(S_ISREG(st.st_mode));

    // A rename needs only the directory's permission; a file the user made
    // read-only must still refuse to be overwritten, as an ordinary write would.
    if (exists && ::access(path_.c_str(), W_OK) != 0)
        return Fail("open", errno);

    // A short name of its own: the file's name may already be near the limit.
    std::string directory = DirectoryOf(path_);
    std::string prefix = (directory == "/" ? "" : directory) + "/.vel52-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = prefix + RandomSuffix() + "~";
        // 0666 less the umask, as for any new file; a replaced file keeps its mode.
        fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            tempPath_ = candidate;
            if (exists) {
                // Best effort: the owner can only be kept when we may give it away.
                [[maybe_unused]] int owned = ::fchown(fd_, st.st_uid, st.st_gid);
                ::fchmod(fd_, st.st_mode & 07777);
            }
            return true;
        }
        if (errno == EINTR || (errno != EEXIST && AskRetry(errno))) {
            --attempt; // the same try once more
            continue;
        }
        // A directory that takes no new file (read-only for us) still lets the
        // file itself be written when its own permission says so.
        if (exists && (errno == EACCES || errno == EPERM))
            return OpenInPlace(true);
        if (errno != EEXIST)
            return Fail("create", errno);
    }
    return Fail("create", EEXIST);
}

// Writing the target itself. The open never blocks (a device that is not ready
// fails at once); a regular file keeps its contents until Commit cuts it to the
// new length and flushes it.
bool AtomicFile::OpenInPlace(bool regular)
{
    do
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    while (fd_ < 0 && (errno == EINTR || AskRetry(errno)));
    if (fd_ < 0)
        return Fail("open", errno);
    // A FIFO put at the name since Open looked is not written to.
    struct stat st;
    if (::fstat(fd_, &st) != 0 || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        return Fail("open: not a file");
    }
    int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK); // the writes may wait for the device
    inPlace_ = true;
    regularInPlace_ = regular;
    return true;
}

bool AtomicFile::Write(std::string_view data)
{
    if (failed_ || fd_ < 0)
        return failed_ ? false : Fail("write", EBADF);
    while (!data.empty()) {
        ssize_t n = ::write(fd_, data.data(), data.size());
        if (n < 0 && (errno == EINTR || AskRetry(errno)))
            continue;
        if (n <= 0)
            return Fail("write", n < 0 ? errno : ENOSPC);
        data.remove_prefix(static_cast<size_t>(n));
        written_ += static_cast<size_t>(n);
    }
    return true;
}

bool AtomicFile::Commit()
{
    if (fd_ < 0 && !failed_)
        Fail("commit", EBADF); // never opened
    if (failed_) {
        Discard();
        return false;
    }
    // A failed flush is never tried again: after an I/O error the kernel may
    // report a second flush as done although the data are lost.
    if (regularInPlace_ && ::ftruncate(fd_, static_cast<off_t>(written_)) != 0) {
        Fail("truncate", errno);
        Discard();
        return false;
    }
    if ((!inPlace_ || regularInPlace_) && calls_.SyncFile(fd_) != 0) {
        Fail("sync", errno);
        Discard();
        return false;
    }
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        Fail("close", errno);
        Discard();
        return false;
    }
    if (inPlace_)
        return true;
    if (calls_.Rename(tempPath_, path_) != 0) {
        Fail("rename", errno);
        Discard();
        return false;
    }
    tempPath_.clear();
    calls_.SyncDirectory(DirectoryOf(path_)); // the rename is done; a failure here cannot be undone
    return true;
}

void AtomicFile::Discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
}

bool WriteFileAtomically(const std::string& path, std::string_view contents)
{
    AtomicFile file(path);
    return file.Open() && file.Write(contents) && file.Commit();
}

bool IsSpecialFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}
