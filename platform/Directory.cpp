// Directory listings with DOS-like attributes, mask matching, entering directories
// and the drive table from the mounts file.
#include "platform/Directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <mntent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Answers directory questions straight from the system on each call; the only lasting state
// touched is the process's own current directory. A listing opens the directory once and examines
// its entries through that descriptor, so a rename of the path meanwhile does not mix two
// directories. Masks go to a matcher that backtracks to its latest star. Both sources of drive
// roots, text and file, share one reader, and DriveOf returns an index into the list it is given.
struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

uint8_t AttributesOf(int dirFd, const char* name, const struct stat& info)
{
    uint8_t attr = S_ISDIR(info.st_mode) ? DosAttr::Directory : DosAttr::Archive;
    const std::string_view n(name);
    // The size test spares "." and the last one spares ".."; a name such as "..." still counts as
    // hidden.
    if (n.size() > 1 && n[0] == '.' && n != "..")
        attr |= DosAttr::Hidden;
    // AT_EACCESS asks with the effective ids, as an open would be judged. A read-only mount fails
    // here too, whatever the mode bits say.
    if (faccessat(dirFd, name, W_OK, AT_EACCESS) != 0)
        attr |= DosAttr::ReadOnly;
    return attr;
}

// --- masks ----------------------------------------------------------------------------

char Fold(char c)
{
    // Folds ASCII letters only. Bytes of multi-byte characters pass unchanged, so an accented
    // letter matches only in its own case.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Length of the UTF-8 character that starts at `at` (a stray byte counts as one).
size_t CharLength(std::string_view text, size_t at)
{
    size_t end = at + 1;
    // Continuation bytes look like 10xxxxxx: for E2 82 AC the loop passes 82 and AC, and the
    // length is 3.
    while (end < text.size() && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80)
        ++end;
    return end - at;
}

// "*" and "?" over the whole name; on a mismatch after a "*" the star takes one more
// character and the rest is tried again.
bool Glob(std::string_view name, std::string_view mask)
{
    // Name "aab" with mask "*ab": the star first takes nothing, "a" matches and "b" fails against
    // the second "a"; the star then takes one "a" and "ab" matches the rest.
    size_t n = 0;
    size_t m = 0;
    size_t starMask = std::string_view::npos;
    size_t starName = 0;
    while (n < name.size()) {
        // Tested before the literal comparison, because a name may itself hold a "*" that would
        // otherwise use up the star as an ordinary character.
        if (m < mask.size() && mask[m] == '*') {
            starMask = ++m;
            starName = n;
        } else if (m < mask.size() && mask[m] == '?') {
            n += CharLength(name, n);
            ++m;
        } else if (m < mask.size() && Fold(mask[m]) == Fold(name[n])) {
            ++n;
            ++m;
        } else if (starMask != std::string_view::npos) {
            // Going back to the latest star is enough, since widening an earlier one could only
            // leave less of the name to match. The step is a whole character, so that a "?" after
            // the star does not start inside one.
            starName += CharLength(name, starName);
            n = starName;
            m = starMask;
        } else {
            return false;
        }
    }
    // The name is used up here: leftover stars match an empty run, while anything else left in the
    // mask means no match.
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

// --- mounts ---------------------------------------------------------------------------

bool IsNetworkType(std::string_view type)
{
    static constexpr std::string_view network[] = {"nfs",  "nfs4", "cifs", "smb3",      "smbfs",
                                                   "ceph", "9p",   "afs",  "fuse.sshfs"};
    return std::find(std::begin(network), std::end(network), type) != std::end(network);
}

bool IsDirectoryAt(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// True when `root` is "/" or path is root itself or lies below it.
bool Contains(const std::string& root, const std::string& path)
{
    // The root already ends in its slash, so the test at the end would look for a second one and
    // refuse "/home".
    if (root == "/")
        return !path.empty() && path[0] == '/';
    if (path.compare(0, root.size(), root) != 0)
        return false;
    // The prefix must end at a name boundary: "/mnt/usb" holds "/mnt/usb/a" but not "/mnt/usb2".
    return path.size() == root.size() || path[root.size()] == '/';
}

} // namespace

bool ListDirectory(const std::string& path, std::vector<DirectoryEntry>& entries)
{
    // Cleared before the open, so a failure leaves an empty list and not the previous listing.
    entries.clear();
    std::unique_ptr<DIR, DirCloser> dir(opendir(path.c_str()));
    if (!dir)
        return false;
    // The descriptor still belongs to the stream and is closed with it; it must not be closed
    // separately.
    const int fd = dirfd(dir.get());
    struct stat self {};
    struct stat parent {};
    // "/" is its own parent: its ".." leads nowhere.
    const bool isRoot = fstat(fd, &self) == 0 && fstatat(fd, "..", &parent, 0) == 0 && self.st_dev == parent.st_dev &&
                        self.st_ino == parent.st_ino;
    errno = 0;
    while (const dirent* item = readdir(dir.get())) {
        const std::string_view name(item->d_name);
        if (name == ".." && isRoot)
            continue;
        struct stat info {};
        if (fstatat(fd, item->d_name, &info, 0) != 0)
            continue; // a broken link, or gone meanwhile
        if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode))
            continue;
        entries.push_back({std::string(name), AttributesOf(fd, item->d_name, info)});
    }
    return true;
}

bool MatchesFileMask(std::string_view name, std::string_view mask)
{
    if (mask.empty())
        return false;
    if (Glob(name, mask))
        return true;
    // DOS: "prog.*" also finds "prog", and "*.*" every name.
    if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*")
        return Glob(name, mask.substr(0, mask.size() - 2));
    return false;
}

std::string CurrentDirectory()
{
    char buffer[PATH_MAX];
    // This also fails when the path does not fit the buffer, and the answer is then "/" as well.
    if (getcwd(buffer, sizeof buffer) == nullptr)
        return "/";
    return buffer;
}

bool ChangeCurrentDirectory(const std::string& path)
{
    return chdir(path.c_str()) == 0;
}

std::string JoinPath(const std::string& directory, const std::string& name)
{
    // Adding a slash to an empty directory would turn a relative name into an absolute one.
    if (directory.empty())
        return name;
    if (directory.back() == '/')
        return directory + name;
    return directory + "/" + name;
}

std::string DirectoryOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // "/etc/fstab" gives "/etc" and "/fstab" gives "/", where plain cutting would leave an empty
    // string.
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool SyncDirectory(const std::string& directory)
{
    // O_DIRECTORY refuses anything but a directory; a read-only descriptor is enough for fsync.
    int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}

namespace {

std::string Absolute(const std::string& base, const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    // An empty path names the base itself. A relative base stays relative, and the system then
    // resolves it from the current directory.
    return JoinPath(base.empty() ? std::string("/") : base, path);
}

} // namespace

bool EnterDirectory(const std::string& base, const std::string& path, std::string& result)
{
    const std::string wanted = Absolute(base, path);
    // Given no buffer, realpath allocates the result with malloc, so free has to release it.
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(wanted.c_str(), nullptr), &std::free);
    if (!resolved || !IsDirectoryAt(resolved.get()))
        return false;
    // Entering means being able to list it.
    std::unique_ptr<DIR, DirCloser> dir(opendir(resolved.get()));
    if (!dir)
        return false;
    // Written only after all the checks, and `base` is no longer needed by now, so a caller may
    // pass the same string for both.
    result = resolved.get();
    return true;
}

bool IsDirectoryPath(const std::string& base, const std::string& path)
{
    return IsDirectoryAt(Absolute(base, path));
}

namespace {

// The drives of a mounts table read with the C library's reader (which also undoes
// the table's octal escapes of space, tab, newline and backslash).
std::vector<std::string> DriveRootsOf(FILE* table)
{
    std::vector<std::string> roots{"/"};
    if (!table)
        return roots;
    mntent entry{};
    char strings[4096];
    // The entry's pointers lead into `strings`, which the next read overwrites. The root is
    // therefore copied, while the source is only viewed within this pass.
    while (getmntent_r(table, &entry, strings, sizeof strings)) {
        const std::string_view source(entry.mnt_fsname ? entry.mnt_fsname : "");
        const std::string root(entry.mnt_dir ? entry.mnt_dir : "");
        // "/dev/sda1" passes by its slash and "server:/export" by its type nfs; "proc" and "tmpfs"
        // pass neither test.
        const bool real = (!source.empty() && source[0] == '/') || IsNetworkType(entry.mnt_type ? entry.mnt_type : "");
        if (!real || root.empty() || root[0] != '/' || root == "/")
            continue;
        // File systems mounted over one another at the same place appear once per mount in the
        // table.
        if (std::find(roots.begin(), roots.end(), root) != roots.end())
            continue;
        if (!IsDirectoryAt(root))
            continue; // a file bound over another one
        roots.push_back(root);
    }
    return roots;
}

} // namespace

std::vector<std::string> DriveRootsFrom(std::string_view text)
{
    if (text.empty())
        return {"/"};
    // The stream reads from this buffer, so the copy must live until fclose.
    std::string copy(text);
    FILE* table = fmemopen(copy.data(), copy.size(), "r");
    std::vector<std::string> roots = DriveRootsOf(table);
    if (table)
        fclose(table);
    return roots;
}

std::vector<std::string> DriveRoots(const std::string& mountsFile)
{
    // The "e" closes the file on exec, so a program started meanwhile does not inherit it.
    FILE* table = setmntent(mountsFile.c_str(), "re");
    std::vector<std::string> roots = DriveRootsOf(table);
    if (table)
        endmntent(table);
    return roots;
}

int DriveOf(const std::string& path, const std::vector<std::string>& roots)
{
    int best = 0;
    size_t bestLength = 0;
    for (size_t i = 0; i < roots.size(); ++i) {
        // For "/mnt/usb/a" and the roots "/", "/mnt" and "/mnt/usb" the lengths grow 1, 4, 8, and
        // the answer is 2. The order of the roots does not matter.
        if (Contains(roots[i], path) && roots[i].size() > bestLength) {
            best = static_cast<int>(i);
            bestLength = roots[i].size();
        }
    }
    return best;
}
