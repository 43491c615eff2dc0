// Deleting the working directory's files by wildcard mask.
#include "buffer/TempFiles.h"

#include <cctype>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool SameLetter(char a, char b)
{
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

} // namespace

bool MatchesMask(std::string_view name, std::string_view mask)
{
    if (mask == "*.*")
        return true;
    // Greedy matching with one back-tracking point: the last "*" seen.
    size_t n = 0, m = 0;
    size_t starMask = std::string_view::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (m < mask.size() && (mask[m] == '?' || SameLetter(mask[m], name[n]))) {
            ++m;
            ++n;
        } else if (starMask != std::string_view::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

int DeleteMatching(std::string_view mask)
{
    DIR* directory = ::opendir(".");
    if (!directory)
        return 0;
    int found = 0;
    while (const dirent* entry = ::readdir(directory)) {
        std::string name = entry->d_name;
        if (name.empty() || name[0] == '.') // hidden, and "." and ".."
            continue;
        if (!MatchesMask(name, mask))
            continue;
        struct stat st;
        if (::lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        ++found;
        ::unlink(name.c_str()); // a file that will not go is left, as DOS would
    }
    ::closedir(directory);
    return found;
}
