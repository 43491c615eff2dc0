// Private scratch directories: mkdtemp in the temporary or a memory file system.
#include "platform/ScratchDirectory.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <linux/magic.h>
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
    return ::statfs(directory.c_str(), &info) == 0 &&
           (info.f_type == TMPFS_MAGIC || info.f_type == RAMFS_MAGIC) &&
           ::access(directory.c_str(), W_OK | X_OK) == 0;
}

std::string Parent(ScratchDirectory::Place place)
{
    const std::string temporary = TemporaryParent();
    if (place == ScratchDirectory::Place::Temporary || IsMemoryFileSystem(temporary))
        return temporary;
    return IsMemoryFileSystem("/dev/shm") ? "/dev/shm" : temporary;
}

} // namespace

ScratchDirectory::ScratchDirectory(const std::string& prefix, Place place)
{
    std::string pattern = Parent(place) + "/" + prefix + "-XXXXXX";
    if (::mkdtemp(pattern.data()))
        path_ = std::move(pattern);
}

ScratchDirectory::~ScratchDirectory()
{
    if (path_.empty())
        return;
    std::error_code ignored; // nothing left to tell anyone at this point
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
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
