// Fuzzes the Intel HEX reader. The input goes to a file, some inputs behind a
// padding of valid records that puts them across a 64 KB boundary; then:
//  - the file reader (one bounded read of the whole file) and the in-memory
//    reader agree on the check and on the load;
//  - a file the check accepts loads exactly what a plain reference reading of its
//    records gives, and the buffer changes nowhere else;
//  - whatever the file holds, loading never leaves the buffer (ASan watches).
#include "buffer/Buffer.h"
#include "buffer/HexFile.h"
#include "buffer/UserInterface.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string Record(int count, int address)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string r = ":";
    int sum = 0;
    auto put = [&](int v) {
        r += digits[(v >> 4) & 15];
        r += digits[v & 15];
        sum += v;
    };
    put(count);
    put((address >> 8) & 0xFF);
    put(address & 0xFF);
    put(0);
    for (int k = 0; k < count; ++k)
        put((address + k) & 0xFF);
    put(-sum & 0xFF);
    return r;
}

// Valid records filling exactly `length` bytes (length >= 213).
std::string Padding(size_t length)
{
    std::string pad;
    int address = 0;
    while (length - pad.size() > 257) {
        pad += Record(16, address) + "\r\n";
        address = (address + 16) & 0x1FFF;
    }
    size_t rest = length - pad.size();
    pad += rest % 2 ? Record(static_cast<int>(rest - 13) / 2, address) + "\r\n"
                    : Record(static_cast<int>(rest - 12) / 2, address) + "\n";
    return pad;
}

int Nibble(char c)
{
    return c <= '9' ? c - '0' : c - 'A' + 10;
}

// Reference reading of a text the check accepted: split at CR, LF or CR LF up to
// a Ctrl-Z; every line is then a well-formed record. Data go to base + address,
// the base set by type 02 (value * 16) and 04 (value * 65536) records.
void ReferenceLoad(std::string text, BufferImage& image)
{
    text = text.substr(0, text.find('\x1A'));
    long base = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
        if (line.size() < 11 || line[0] != ':')
            std::abort(); // the check let a malformed line through
        auto byte = [&](size_t at) { return Nibble(line[at]) * 16 + Nibble(line[at + 1]); };
        int count = byte(1), address = byte(3) * 256 + byte(5), type = byte(7);
        if (type == 2 || type == 4) {
            if (count != 2)
                std::abort(); // the check let a base record of another length through
            long value = byte(9) * 256 + byte(11);
            base = type == 2 ? value * 16 : value * 65536;
        }
        if (type != 0)
            continue;
        for (int k = 0; k < count; ++k, address = (address + 1) & 0xFFFF)
            if (base + address < BufferSize)
                image[static_cast<size_t>(base + address)] = static_cast<uint8_t>(byte(9 + 2 * static_cast<size_t>(k)));
    }
}

std::string TempFileName()
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/vel52-fuzz-hex-" + std::to_string(::getpid()) + ".hex";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string fileName = TempFileName();
    std::string input(reinterpret_cast<const char*>(data), size);
    // One input in sixteen (by its first byte) goes behind the padding: the block
    // boundary is worth reaching, but the padding costs time on every pass.
    std::string text = input;
    if (size && (data[0] & 0x0F) == 0)
        text = Padding(65536 - 300 + data[0]) + input;

    std::FILE* f = std::fopen(fileName.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);

    uint16_t fileCheck = CheckHexFile(fileName);
    if (fileCheck != CheckHexText(text))
        std::abort();

    BufferImage start;
    for (size_t i = 0; i < start.size(); ++i)
        start[i] = static_cast<uint8_t>(i * 13);
    TheBuffer() = start;
    uint16_t fileLoad = LoadHexRecords(fileName);
    BufferImage fromText = start;
    if (fileLoad != LoadHexText(text, fromText) || TheBuffer() != fromText)
        std::abort();

    if (fileCheck == 0) {
        BufferImage reference = start;
        ReferenceLoad(text, reference);
        if (TheBuffer() != reference)
            std::abort();
    }
    ::unlink(fileName.c_str());
    return 0;
}
