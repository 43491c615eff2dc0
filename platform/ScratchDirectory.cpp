// Private scratch directories: mkdtemp in the temporary or a memory file system.
#include "platform/ScratchDirectory.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#if __has_include(<linux/magic.h>)
#include <linux/magic.h>
#else // the browser's file systems: the kernel's numbers of these two
#define TMPFS_MAGIC 0x01021994
#define RAMFS_MAGIC 0x858458f6
#endif
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

std::string TemporaryParent()
{
    const char* value = std::getenv("TMPDIR");
    return value && *value ? value : "/tmp";
}

bool IsMemoryFileSystem(const std::string& directory)
{
    struct statfs info;
    return ::statfs(directory.c_str(), &info) == 0 && (info.f_type == TMPFS_MAGIC || info.f_type == RAMFS_MAGIC) &&
           ::access(directory.c_str(), W_OK | X_OK) == 0;
}

std::string Parent(ScratchDirectory::Place place)
{
    const std::string temporary = TemporaryParent();
    if (place == ScratchDirectory::Place::Temporary || IsMemoryFileSystem(temporary))
        return temporary;
    return IsMemoryFileSystem("/dev/shm") ? "/dev/shm" : temporary;
}

void RemoveTree(const std::string& path)
{
    std::error_code ignored; // nothing left to tell anyone at this point
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path, ignored);
}

// The directories of this prefix that a process which is gone left behind (a
// test or fuzz target that crashed cannot remove its own): ours by their owner,
// real directories, named PREFIX-PID-XXXXXX with a PID no process has.
void RemoveLeftBehind(const std::string& parent, const std::string& prefix)
{
    const std::string start = prefix + "-";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(parent, error)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, start.size(), start) != 0)
            continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + start.size(), &end, 10);
        if (pid <= 0 || end == name.c_str() + start.size() || std::string(end).size() != 7 || *end != '-')
            continue;
        struct stat info;
        if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue; // its process still runs (or is not ours to ask about)
        RemoveTree(entry.path().string());
    }
}

} // namespace

ScratchDirectory::ScratchDirectory(const std::string& prefix, Place place) : ScratchDirectory(prefix, Parent(place)) {}

ScratchDirectory::ScratchDirectory(const std::string& prefix, const std::string& parent)
{
    RemoveLeftBehind(parent, prefix);
    std::string pattern = parent + "/" + prefix + "-" + std::to_string(::getpid()) + "-XXXXXX";
    if (::mkdtemp(pattern.data()))
        path_ = std::move(pattern);
    else
        error_ = errno;
}

ScratchDirectory::~ScratchDirectory()
{
    if (!path_.empty())
        RemoveTree(path_);
}

ScratchDirectory::Inside::Inside(const ScratchDirectory& directory)
{
    previous_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    entered_ = previous_ >= 0 && directory.Valid() && ::chdir(directory.Path().c_str()) == 0;
}

ScratchDirectory::Inside::~Inside()
{
    if (previous_ < 0)
        return;
    if (entered_) {
        [[maybe_unused]] int back = ::fchdir(previous_);
    }
    ::close(previous_);
}
