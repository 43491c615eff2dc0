// A fresh temporary directory for one test, removed with everything in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace clitest {

class TestDirectory {
public:
    TestDirectory()
    {
        // mkdtemp writes the unique name over the six X in place, so it needs a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "vel52-cli-unit-XXXXXX").string();
        // On failure the path stays empty, and the destructor then removes nothing.
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~TestDirectory()
    {
        // The error code keeps remove_all from throwing inside a destructor.
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the directory while the other object still uses it.
    TestDirectory(const TestDirectory&) = delete;
    TestDirectory& operator=(const TestDirectory&) = delete;
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

} // namespace clitest
