// Fuzzes the environment variables the program reads as numbers: the input is
// the value (up to a NUL byte, which a value cannot hold).
//  - VEL52_SCALE, the window scale: a whole number from 1 to 8 in decimal
//    digits (leading zeros allowed) is that scale; unset or empty is 0 (the
//    largest that fits) without a word; anything else is 0 and told on standard
//    error, naming the value.
// VEL52_MEMORY (the simulated heap) is read once per process, so it has no
// target of its own yet.
#include "fuzz/Oracle.h"
#include "platform/display/SdlDisplay.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Expect(bool condition)
{
    if (!condition)
        std::abort();
}

FUZZ_ORACLE int ReferenceScale(std::string_view value)
{
    if (value.empty())
        return 0;
    int scale = 0;
    for (char c : value) {
        if (c < '0' || c > '9')
            return 0;
        scale = scale * 10 + (c - '0');
        if (scale > 8)
            return 0;
    }
    return scale >= 1 ? scale : 0;
}

// What the program writes to standard error during a call, caught in a stream
// of our own put in its place (the descriptor stays: a sanitizer's report still
// reaches it).
std::string& Caught()
{
    static std::string text;
    return text;
}

FILE* CatchingStream()
{
    static FILE* stream = [] {
        cookie_io_functions_t io{};
        io.write = [](void*, const char* data, size_t size) -> ssize_t {
            Caught().append(data, size);
            return static_cast<ssize_t>(size);
        };
        FILE* f = fopencookie(nullptr, "w", io);
        Expect(f != nullptr);
        std::setvbuf(f, nullptr, _IONBF, 0);
        return f;
    }();
    return stream;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view value(reinterpret_cast<const char*>(data), size);
    value = value.substr(0, value.find('\0'));
    const std::string text(value);
    const bool unset = size > 0 && data[0] == 0; // a first NUL stands for no variable
    // The variable is a string of ours, put into the environment as it is:
    // setenv keeps every value it was ever given, and the memory of a long run
    // would grow without end. It leaves the environment before it changes.
    static std::string variable;
    Expect(::unsetenv("VEL52_SCALE") == 0);
    if (!unset) {
        variable.assign("VEL52_SCALE=").append(text);
        Expect(::putenv(variable.data()) == 0);
    }

    Caught().clear();
    FILE* const standardError = stderr;
    stderr = CatchingStream();
    const int scale = SdlDisplay::ScaleFromEnvironment();
    stderr = standardError;
    const std::string& told = Caught();
    Expect(scale == ReferenceScale(value));
    const bool refused = !unset && !value.empty() && scale == 0;
    Expect(refused == !told.empty());
    Expect(!refused || told.find("VEL52_SCALE=" + text) != std::string::npos);
    return 0;
}
