// What the fuzz targets share for their own checks (the oracles).
//
// FUZZ_ORACLE marks a function of a target's own checking: the fuzzer's coverage
// and comparison tracing leave it out, so that it is steered by the code under
// test alone (a branch of the check is no new behaviour of the program) and a
// check that reads every byte again costs no tracing call for each.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#if defined(__clang__)
#define FUZZ_ORACLE __attribute__((no_sanitize("coverage")))
#else
#define FUZZ_ORACLE
#endif

namespace FuzzOracle {

// A hex digit's value, either case; -1 for any other byte. By table, without a
// comparison for each digit range.
inline int HexDigit(char c)
{
    static constexpr std::array<int8_t, 256> table = [] {
        std::array<int8_t, 256> t{};
        for (auto& v : t)
            v = -1;
        for (int i = 0; i < 10; ++i)
            t[static_cast<std::size_t>('0' + i)] = static_cast<int8_t>(i);
        for (int i = 0; i < 6; ++i) {
            t[static_cast<std::size_t>('A' + i)] = static_cast<int8_t>(10 + i);
            t[static_cast<std::size_t>('a' + i)] = static_cast<int8_t>(10 + i);
        }
        return t;
    }();
    return table[static_cast<uint8_t>(c)];
}

} // namespace FuzzOracle
