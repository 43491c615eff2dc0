// Fuzzes the dump line parser: a line is either refused and changes nothing, or
// accepted with an address of 0000-1FF0 and changes only its own 16 bytes. The
// first 16 input bytes also go through DumpLine and back.
#include "buffer/Buffer.h"
#include "buffer/DumpFile.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BufferImage start;
    for (size_t i = 0; i < start.size(); ++i)
        start[i] = static_cast<uint8_t>(i * 7 + 3);
    BufferImage& buffer = TheBuffer();
    buffer = start;

    std::string_view line(reinterpret_cast<const char*>(data), size);
    if (ParseDumpLine(line)) {
        size_t changedFrom = BufferSize, changedTo = 0;
        for (size_t i = 0; i < buffer.size(); ++i)
            if (buffer[i] != start[i]) {
                changedFrom = std::min(changedFrom, i);
                changedTo = i;
            }
        if (changedFrom != BufferSize && changedTo - changedFrom >= 16)
            std::abort();
    } else if (buffer != start) {
        std::abort();
    }

    if (size >= 18) {
        int address = ((data[16] << 8) | data[17]) % (BufferSize / 16) * 16;
        std::string dumped = DumpLine(data, address);
        buffer = start;
        if (dumped.size() != DumpLineLength || !ParseDumpLine(dumped))
            std::abort();
        for (int k = 0; k < 16; ++k)
            if (buffer[static_cast<size_t>(address + k)] != data[k])
                std::abort();
    }
    return 0;
}
