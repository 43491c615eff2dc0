// The XDG base folders and the user's own folders in them.
#include "platform/UserFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr mode_t OwnFolderMode = 0700;

// The variable's value when it is an absolute path, else empty.
std::string AbsoluteVariable(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string BaseFolder(const char* variable, const char* underHome)
{
    std::string folder = AbsoluteVariable(variable);
    if (folder.empty()) {
        const std::string home = AbsoluteVariable("HOME");
        if (home.empty())
            return {};
        folder = WithoutTrailingSlashes(home) + "/" + underHome;
    }
    return WithoutTrailingSlashes(folder);
}

// Creates every missing folder on the way to `path` and `path` itself. Only the
// last one's failure counts (a folder on the way that exists already is refused
// with EEXIST or, unwritable, EACCES); what stands at `path` is checked after.
int CreateFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), OwnFolderMode);
    if (::mkdir(path.c_str(), OwnFolderMode) == 0 || errno == EEXIST)
        return 0;
    return errno;
}

// Why what stands at the open descriptor (or at `path`, when it did not open) is no
// folder of ours; empty when it is one.
std::string Refusal(const std::string& path, int fd, int openError)
{
    struct stat info {};
    if (fd < 0) {
        if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
            return "a symbolic link";
        if (openError == ENOTDIR || openError == ELOOP)
            return "not a folder";
        return std::strerror(openError);
    }
    if (::fstat(fd, &info) != 0)
        return std::strerror(errno);
    if (!S_ISDIR(info.st_mode))
        return "not a folder";
    if (info.st_uid != ::geteuid())
        return "another user's folder";
    return {};
}

// The folder at `path` opened without following a link at its name, checked to be
// ours; -1 with `error` set when it is not.
int OpenOwnFolder(const std::string& path, std::string& error)
{
    if (path.empty() || path[0] != '/') {
        error = "not an absolute path";
        return -1;
    }
    if (const int failed = CreateFolders(path)) {
        error = std::strerror(failed);
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    error = Refusal(path, fd, errno);
    if (error.empty())
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

} // namespace

std::string UserConfigHome()
{
    return BaseFolder("XDG_CONFIG_HOME", ".config");
}

std::string UserDataHome()
{
    return BaseFolder("XDG_DATA_HOME", ".local/share");
}

bool MakeFolders(const std::string& path, std::string& error)
{
    if (path.empty() || path[0] != '/') {
        error = "not an absolute path";
        return false;
    }
    if (const int failed = CreateFolders(path)) {
        error = std::strerror(failed);
        return false;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = "not a folder";
        return false;
    }
    return true;
}

bool EnterOwnFolder(const std::string& path, std::string& error)
{
    const int fd = OpenOwnFolder(path, error);
    if (fd < 0)
        return false;
    const bool entered = ::fchdir(fd) == 0;
    if (!entered)
        error = std::strerror(errno);
    ::close(fd);
    return entered;
}
