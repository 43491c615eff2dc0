// Helpers of the resource tests: a scratch directory that is also the current
// directory while a test runs, and file reading and writing.
#pragma once

#include "tests/support/ScratchWorkingDirectory.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace ResourceTest {

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The build's resource file.
inline std::filesystem::path BuiltResources()
{
    return VEL52_BINARY_DIR "/VEL52.RES";
}

// A fresh directory made current for the test's lifetime; the old current
// directory comes back afterwards. Its path as a filesystem path.
class ScratchCurrentDirectory : public testsupport::ScratchWorkingDirectory {
public:
    ScratchCurrentDirectory() : ScratchWorkingDirectory("vel52-res-test") {}
    std::filesystem::path Path() const { return ScratchWorkingDirectory::Path(); }
};

// A name no other test process uses, for files in the shared program directory.
inline std::string UniqueName(const std::string& stem)
{
    static int counter = 0;
    return stem + std::to_string(getpid()) + "_" + std::to_string(counter++);
}

} // namespace ResourceTest
