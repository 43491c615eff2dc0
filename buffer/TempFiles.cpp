// Deleting the working directory's files by wildcard mask.
#include "buffer/TempFiles.h"
#include "platform/TextCase.h"

#include "platform/Directory.h"
#include "platform/Utility.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace {

bool SameLetter(char a, char b)
{
    return UpCase(a) == UpCase(b);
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
    std::vector<DirectoryEntry> entries;
    if (!ListDirectory(".", entries))
        return 0;
    int found = 0;
    for (const DirectoryEntry& entry : entries) {
        const std::string& name = entry.Name;
        if (name.empty() || name[0] == '.') // hidden, and "." and ".."
            continue;
        // A regular file itself: a link to one is listed as the file it leads to.
        if (!MatchesMask(name, mask) || (entry.Attr & DosAttr::Archive) == 0 || IsSymbolicLink(name))
            continue;
        ++found;
        std::remove(name.c_str()); // a file that will not go is left, as DOS would
    }
    return found;
}
