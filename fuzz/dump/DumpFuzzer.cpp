// Fuzzes the dump line parser: a line is either refused and changes nothing, or
// accepted with an address of 0000-1FF0 and changes only its own 16 bytes. The
// first 16 input bytes also go through DumpLine and back.
#include "buffer/Buffer.h"
#include "buffer/DumpFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

const BufferImage& Start()
{
    static const BufferImage start = [] {
        BufferImage image;
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<uint8_t>(i * 7 + 3);
        return image;
    }();
    return start;
}

// The first and last byte where the buffer differs from the start, found row by
// row with memcmp (a byte loop over the whole buffer would cost most of a pass).
bool ChangedRange(const BufferImage& buffer, size_t& from, size_t& to)
{
    const BufferImage& start = Start();
    constexpr size_t Row = 16;
    size_t first = BufferSize, last = 0;
    for (size_t row = 0; row < BufferSize; row += Row)
        if (std::memcmp(buffer.data() + row, start.data() + row, Row) != 0) {
            first = std::min(first, row);
            last = row;
        }
    if (first == BufferSize)
        return false;
    from = first;
    while (buffer[from] == start[from])
        ++from;
    to = last + Row - 1;
    while (buffer[to] == start[to])
        --to;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const BufferImage& start = Start();
    BufferImage buffer = start;

    std::string_view line(reinterpret_cast<const char*>(data), size);
    if (ParseDumpLine(line, buffer)) {
        size_t changedFrom = 0, changedTo = 0;
        if (ChangedRange(buffer, changedFrom, changedTo) && changedTo - changedFrom >= 16)
            std::abort();
    } else if (buffer != start) {
        std::abort();
    }

    if (size >= 18) {
        int address = ((data[16] << 8) | data[17]) % (BufferSize / 16) * 16;
        std::string dumped = DumpLine(data, address);
        buffer = start;
        if (dumped.size() != DumpLineLength || !ParseDumpLine(dumped, buffer))
            std::abort();
        for (int k = 0; k < 16; ++k)
            if (buffer[static_cast<size_t>(address + k)] != data[k])
                std::abort();
    }
    return 0;
}
