// A fresh directory under the temporary directory that is the working directory
// while the object lives; it goes, with everything in it, at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace testsupport {

class ScratchWorkingDirectory {
public:
    explicit ScratchWorkingDirectory(const std::string& prefix = "vel52-test")
    {
        previous_ = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
        std::filesystem::current_path(path_);
    }
    ~ScratchWorkingDirectory()
    {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchWorkingDirectory(const ScratchWorkingDirectory&) = delete;
    ScratchWorkingDirectory& operator=(const ScratchWorkingDirectory&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::filesystem::path previous_;
    std::string path_;
};

} // namespace testsupport
