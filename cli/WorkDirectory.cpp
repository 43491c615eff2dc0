// The private directory of a vel52-cli link.
#include "cli/WorkDirectory.h"

#include "buffer/DumpFile.h"
#include "platform/Paths.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

bool WorkDirectory::Create(std::string& error)
{
    std::error_code code;
    // By its full path: the list's name must hold wherever the run's working
    // directory is.
    std::string parent = fs::absolute(fs::path(TempDir()), code).string();
    while (parent.size() > 1 && parent.back() == '/')
        parent.pop_back();
    if (!code) {
        directory_.emplace(Prefix, parent);
        if (directory_->Valid())
            return true;
        code = std::error_code(directory_->Error(), std::generic_category());
        directory_.reset();
    }
    error = fs::path(TempDir()).string() + ": " + code.message();
    return false;
}

std::string WorkDirectory::DifferenceFile() const
{
    return directory_ ? directory_->File(DifferenceListName) : std::string();
}
