// Where the program and its companion files are, and where temporary files go.
#include "platform/Paths.h"

#include "platform/TextCase.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <random>
#include <string_view>
#include <vector>

namespace {

// Finds files by way of the running executable, the current directory and the environment, asking
// the system afresh on each call. ProgramPath reads the executable's link, and the program's
// directory, name and data directory derive from it. Directories are passed on with a trailing
// slash, so that a name can simply be appended. Lookups try their places in a fixed order and take
// the first hit. Temporary files rely on exclusive creation, not on the random names being unique.
std::string WithSlash(std::string directory)
{
    if (directory.empty() || directory.back() != '/')
        directory += '/';
    return directory;
}

std::string CurrentDirectory()
{
    std::vector<char> buffer(4096);
    while (!getcwd(buffer.data(), buffer.size())) {
        // ERANGE means only that the path did not fit, so a doubled buffer is tried. More room
        // cures no other failure, and "./" still works as a prefix.
        if (errno != ERANGE)
            return "./";
        buffer.resize(buffer.size() * 2);
    }
    return WithSlash(buffer.data());
}

bool IsUsableDirectory(const std::string& path)
{
    struct stat info {};
    // Creating a file in a directory takes both write and search permission on it.
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           access(path.c_str(), W_OK | X_OK) == 0;
}

bool IsRegularFile(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool SameLetterBlind(const std::string& a, const std::string& b)
{
    return SameIgnoringCase(a, b);
}

// The entry of `directory` named `stem` + `extension`, the extension in any case.
// The spelling asked for wins; among other spellings the first in byte order.
std::string FindInDirectory(const std::string& directory, const std::string& stem, const std::string& extension)
{
    std::string exact = directory + stem + extension;
    if (IsRegularFile(exact))
        return exact;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.c_str()), closedir);
    if (!dir)
        return {};
    std::vector<std::string> matches;
    while (dirent* entry = readdir(dir.get())) {
        std::string name = entry->d_name;
        // The stem must match byte for byte, and the length leaves just the extension for the
        // case-blind test. For "vel52" and ".RES" a name needs 9 bytes: "vel52.res" goes on,
        // "VEL52.RES" does not.
        if (name.size() != stem.size() + extension.size() || name.compare(0, stem.size(), stem) != 0)
            continue;
        if (SameLetterBlind(name.substr(stem.size()), extension) && IsRegularFile(directory + name))
            matches.push_back(name);
    }
    if (matches.empty())
        return {};
    // readdir promises no order, so sorting keeps the choice the same from run to run: ".Res" goes
    // before ".res".
    std::sort(matches.begin(), matches.end());
    return directory + matches.front();
}

std::mt19937& RandomSource()
{
    // One generator per thread needs no lock, and it is seeded once, at the thread's first use.
    thread_local std::mt19937 source(std::random_device{}());
    return source;
}

} // namespace

std::string ProgramPath()
{
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
        // readlink cuts a long path silently and adds no terminator. A length equal to the buffer
        // may thus be a cut path, and only a shorter one is accepted.
        if (static_cast<size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}

std::string ProgramDir()
{
    std::string path = ProgramPath();
    size_t slash = path.rfind('/');
    // An unreadable executable link gives an empty path, which ends up here too.
    if (slash == std::string::npos)
        return CurrentDirectory();
    return path.substr(0, slash + 1);
}

std::string ProgramName()
{
    std::string path = ProgramPath();
    // Without a slash, npos + 1 wraps to 0 and the whole string is kept.
    std::string name = path.substr(path.rfind('/') + 1);
    size_t dot = name.rfind('.');
    // A dot in first place does not start an extension: "vel52.bin" becomes "vel52", but ".tool"
    // stays whole.
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

std::string FindCompanion(const std::string& name, const std::string& extension)
{
    // A slash in the name would lead the search out of the directories meant.
    if (name.empty() || name.find('/') != std::string::npos)
        return {};
    std::string suffix = extension.empty() || extension[0] == '.' ? extension : "." + extension;
    std::string found = FindInDirectory(CurrentDirectory(), name, suffix);
    if (found.empty())
        found = FindInDirectory(ProgramDir(), name, suffix);
    if (found.empty())
        found = FindInDirectory(InstalledDataDir(), name, suffix);
    return found;
}

std::string InstalledDataDir()
{
    return ProgramDir() + "../share/vel52/";
}

std::string FindCompanionProgram(const std::string& name)
{
    std::string beside = ProgramDir() + name;
    // The file test is needed because directories pass X_OK as well.
    if (IsRegularFile(beside) && access(beside.c_str(), X_OK) == 0)
        return beside;
    const char* path = std::getenv("PATH");
    std::string_view directories = path ? path : "";
    while (!directories.empty()) {
        size_t colon = directories.find(':');
        std::string directory(directories.substr(0, colon));
        // After the last entry there is no colon, and the emptied view ends the loop.
        directories = colon == std::string_view::npos ? std::string_view() : directories.substr(colon + 1);
        if (directory.empty())
            continue; // an empty entry would mean the working directory: not searched
        std::string candidate = WithSlash(directory) + name;
        if (IsRegularFile(candidate) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return beside;
}

std::string TempDir()
{
    for (const char* variable : {"TEMP", "TMPDIR"}) {
        const char* value = std::getenv(variable);
        if (value && IsUsableDirectory(value))
            return WithSlash(value);
    }
    if (IsUsableDirectory("/tmp"))
        return "/tmp/";
    return ProgramDir();
}

// Each character is 48 + a random number below 42, drawn again while it falls on
// the punctuation between "9" and "A": so 0-9 and A-Y.
std::string RandomFileName()
{
    std::uniform_int_distribution<int> draw(0, 41);
    std::string name;
    while (name.size() < 8) {
        int c = 48 + draw(RandomSource());
        // Drawing again, instead of shifting the value, keeps the 35 characters left equally
        // likely.
        if (c >= 58 && c <= 64)
            continue;
        name += static_cast<char>(c);
    }
    return name;
}

int CreateTempFile(const std::string& directory, const std::string& suffix, std::string& path)
{
    std::string base = WithSlash(directory.empty() ? std::string("./") : directory);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = base + RandomFileName() + suffix;
        // O_EXCL makes the check and the creation one step, so an existing file or link of that
        // name is not opened.
        int fd = open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            fchmod(fd, 0600); // whatever the umask left, the file is the owner's only
            path = candidate;
            return fd;
        }
        // Only a name clash is worth another draw; a missing directory or a denied permission
        // would fail the same way again.
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}
