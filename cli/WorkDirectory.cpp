// The private directory of a vel52-cli link.
#include "cli/WorkDirectory.h"

#include "buffer/DumpFile.h"
#include "platform/Paths.h"

#include <cerrno>
#include <sys/stat.h>

namespace fs = std::filesystem;

bool WorkDirectory::Create(std::string& error)
{
    std::error_code code;
    for (int attempt = 0; attempt < 16; ++attempt) {
        fs::path candidate = fs::absolute(fs::path(TempDir()), code) / ("vel52-cli-" + RandomFileName());
        if (code)
            break;
        // Private from the start: no moment in which others may enter it.
        if (::mkdir(candidate.c_str(), 0700) != 0) {
            if (errno == EEXIST)
                continue; // the name is taken: another one
            code = std::error_code(errno, std::generic_category());
            break;
        }
        path_ = candidate;
        return true;
    }
    error = fs::path(TempDir()).string() + ": " + (code ? code.message() : "no free name");
    return false;
}

std::string WorkDirectory::DifferenceFile() const { return (path_ / DifferenceListName).string(); }

WorkDirectory::~WorkDirectory()
{
    if (path_.empty())
        return;
    std::error_code ignored;
    // Only what the run put there: COMP.TMP and the directory itself.
    fs::remove(path_ / DifferenceListName, ignored);
    fs::remove(path_, ignored);
}
