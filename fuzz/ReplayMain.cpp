// Runs a fuzz target once over every file of the folders (or files) it is given,
// without the fuzzer: the seed corpora, the inputs that once found faults among
// them, replayed by the test suite in every build, the sanitizer build with all
// of its checks included. Exit 0 when every input ran; a fault aborts as it would
// under the fuzzer.
#include "platform/WholeFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Larger than any input the fuzzer makes or keeps.
constexpr size_t LargestInput = 16 << 20;

bool Replay(const std::filesystem::path& file)
{
    WholeFileRead how;
    how.MaxBytes = LargestInput;
    std::string data;
    if (ReadWholeFile(file.string(), how, data) != WholeFileStatus::Read) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return false;
    }
    // A block of its own, exactly as large as the input (for an empty one a valid
    // pointer to no bytes), as the fuzzer hands it: a read past it is caught.
    std::unique_ptr<uint8_t[]> input(new uint8_t[data.size()]);
    std::copy(data.begin(), data.end(), input.get());
    LLVMFuzzerTestOneInput(input.get(), data.size());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    size_t inputs = 0;
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        const std::filesystem::path given(argv[i]);
        if (std::filesystem::is_directory(given, error)) {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(given, error))
                if (entry.is_regular_file(error))
                    files.push_back(entry.path());
            std::sort(files.begin(), files.end()); // the same order on every run
            for (const auto& file : files) {
                ok = Replay(file) && ok;
                ++inputs;
            }
        } else {
            ok = Replay(given) && ok;
            ++inputs;
        }
    }
    std::printf("%zu inputs replayed\n", inputs);
    return ok && inputs > 0 ? 0 : 1;
}
