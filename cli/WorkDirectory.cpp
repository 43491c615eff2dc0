// The private working directory of a vel52-cli run.
#include "cli/WorkDirectory.h"

#include "platform/Paths.h"

#include <cerrno>
#include <sys/stat.h>

namespace fs = std::filesystem;

bool WorkDirectory::Enter(std::string& error)
{
    std::error_code code;
    previous_ = fs::current_path(code);
    if (code) {
        error = "the working directory: " + code.message();
        return false;
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        fs::path candidate = fs::path(TempDir()) / ("vel52-cli-" + RandomFileName());
        // Private from the start: no moment in which others may enter it.
        if (::mkdir(candidate.c_str(), 0700) != 0) {
            if (errno == EEXIST)
                continue; // the name is taken: another one
            code = std::error_code(errno, std::generic_category());
            break;
        }
        fs::current_path(candidate, code);
        if (code) {
            fs::remove(candidate, code);
            break;
        }
        path_ = candidate;
        return true;
    }
    error = fs::path(TempDir()).string() + ": " + (code ? code.message() : "no free name");
    return false;
}

WorkDirectory::~WorkDirectory()
{
    if (path_.empty())
        return;
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    // Only what the run put there: COMP.TMP and the directory itself.
    fs::remove(path_ / "COMP.TMP", ignored);
    fs::remove(path_, ignored);
}
