// Fuzzes the Intel HEX reader. The input is read back the way the program reads
// it, then checked and loaded once from the text read, as LoadHex does:
//  - most inputs go to a file, read once by the file reader (one bounded read of
//    the whole file), which must give back exactly the bytes written;
//  - some inputs go behind a padding of valid ignored records into a pipe, read by
//    the descriptor reader, so that their text crosses its 64 KB read step (a
//    first byte 0 asks for it and is not part of the text, so the rest can be a
//    valid file; the second byte's top bits choose where the text starts); the
//    bytes read must be the padding and the input, and the input behind the
//    padding's last record must check and load as the input alone does;
//  - a text the check accepts loads exactly what a plain reference reading of its
//    records gives, and the buffer changes nowhere else;
//  - the detailed check gives the plain check's verdict when lenient, accepts
//    under the strict rules only what the plain check accepts, and names a line
//    and a cause for what it refuses;
//  - whatever the text holds, loading never leaves the buffer (ASan watches).
#include "buffer/Buffer.h"
#include "buffer/HexFile.h"
#include "buffer/RecordCheck.h"
#include "userport/UserInterface.h"
#include "platform/ScratchDirectory.h"
#include "platform/WholeFile.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int DataType = 0x00;
constexpr int StartSegmentType = 0x03; // accepted and ignored by the reader

std::string Record(int count, int address, int type = DataType)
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
    put(type);
    for (int k = 0; k < count; ++k)
        put((address + k) & 0xFF);
    put(-sum & 0xFF);
    return r;
}

// Valid records filling exactly `length` bytes (length >= 257), ending in a line
// end. They are of a type the reader checks and then ignores: the padding loads
// nothing, so what the padded text checks and loads is what the input alone
// checks and loads, and only the file reader needs to see the padding.
std::string BuildPadding(size_t length)
{
    constexpr int LineCount = 100; // 213 bytes a line with its CR LF
    std::string pad;
    while (length - pad.size() > 257)
        pad += Record(LineCount, 0, StartSegmentType) + "\r\n";
    size_t rest = length - pad.size(); // 45 to 257
    pad += rest % 2 ? Record(static_cast<int>(rest - 13) / 2, 0, StartSegmentType) + "\r\n"
                    : Record(static_cast<int>(rest - 12) / 2, 0, StartSegmentType) + "\n";
    return pad;
}

// The padding for a choice 0-3, built once: it ends 300, 236, 172 or 108 bytes
// before the boundary of 64 KB, where a pipe's text is read on.
const std::string& Padding(int choice)
{
    static std::array<std::string, 4> built;
    std::string& padding = built[static_cast<size_t>(choice)];
    if (padding.empty())
        padding = BuildPadding(static_cast<size_t>(65536 - 300 + 64 * choice));
    return padding;
}

// The buffer every input starts from: no byte of it is a likely value.
const BufferImage& StartImage()
{
    static const BufferImage start = [] {
        BufferImage image;
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<uint8_t>(i * 13);
        return image;
    }();
    return start;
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

// The detailed check against the plain one's verdict.
void CheckDetailed(std::string_view text, uint16_t check)
{
    RecordProblem problem;
    const uint16_t lenient = CheckHexTextDetailed(text, LenientRecords, problem);
    if (lenient != check || (lenient != 0) != (problem.Line >= 1) || (lenient != 0) == problem.Cause.empty())
        std::abort();
    const uint16_t strict = CheckHexTextDetailed(text, StrictRecords, problem);
    if ((strict == 0 && check != 0) || (strict != 0) != (problem.Line >= 1) || (strict != 0) == problem.Cause.empty())
        std::abort();
}

// The file lies in a directory of the target's own, in memory, removed at exit.
const std::string& FileName()
{
    static const ScratchDirectory scratch("vel52-fuzz-hex", ScratchDirectory::Place::Memory);
    static const std::string name = scratch.File("INPUT.HEX");
    return name;
}

// The padded text through a pipe as large as it (so that it is written whole
// before the read), read back by the descriptor reader; false when the system
// gives no such pipe.
bool ReadThroughPipe(std::string_view padding, std::string_view input, std::string& text)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    const size_t total = padding.size() + input.size();
    bool written = fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(total + 4096)) >= static_cast<int>(total) &&
                   WriteAll(ends[1], padding) && WriteAll(ends[1], input);
    close(ends[1]);
    WholeFileRead how;
    how.MaxBytes = HexMaxFileBytes;
    how.AcceptPipes = true;
    bool read = written && ReadWholeDescriptor(ends[0], how, text) == WholeFileStatus::Read;
    close(ends[0]);
    return read;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One input in 256 (by its first byte) goes behind the padding; the reference
    // takes the input alone.
    const bool padded = size && data[0] == 0;
    const int choice = padded && size > 1 ? data[1] >> 6 : 0;
    std::string_view input(reinterpret_cast<const char*>(data) + (padded ? 1 : 0), size - (padded ? 1 : 0));
    // A byte order mark counts only at the start of the text: behind the padding
    // it would not, so the padded text leaves it out.
    while (padded && SkipByteOrderMark(input).size() != input.size())
        input = SkipByteOrderMark(input);

    // Kept from input to input: the readers clear it and keep its room, so the
    // padded text costs no fresh 128 KB allocation each time.
    static std::string text;
    if (padded) {
        const std::string& padding = Padding(choice);
        if (!ReadThroughPipe(padding, input, text))
            return 0;
        if (text.size() != padding.size() + input.size() || text.compare(0, padding.size(), padding) != 0 ||
            text.compare(padding.size(), input.size(), input) != 0)
            std::abort(); // the descriptor reader lost, added or changed bytes
    } else {
        const std::string& fileName = FileName();
        std::FILE* f = std::fopen(fileName.c_str(), "wb");
        if (!f)
            return 0;
        std::fwrite(input.data(), 1, input.size(), f);
        std::fclose(f);
        if (ReadHexFile(fileName, text) != 0 || text != input)
            std::abort(); // the file reader lost, added or changed bytes
    }

    // What the check and the load see: the text read, from the padding's last
    // record on (the bytes before it are proven to be the padding, records the
    // reader checks and ignores; 65 KB of them to check and load would cost more
    // than all the other inputs together). That record ends in CR LF or in LF
    // alone, by the choice, and must change nothing the input then gives.
    std::string_view seen = text;
    if (padded)
        seen.remove_prefix(Padding(choice).rfind(':'));
    const uint16_t check = CheckHexText(seen);
    if (padded && check != CheckHexText(input))
        std::abort();
    CheckDetailed(seen, check);

    const BufferImage& start = StartImage();
    TheBuffer() = start;
    const uint16_t load = LoadHexText(seen, TheBuffer());
    if (padded) {
        BufferImage fromInput = start;
        if (load != LoadHexText(input, fromInput) || TheBuffer() != fromInput)
            std::abort();
    }

    if (check == 0) {
        BufferImage reference = start;
        ReferenceLoad(std::string(SkipByteOrderMark(input)), reference);
        if (TheBuffer() != reference)
            std::abort();
    }
    return 0; // the next input overwrites the file; the directory goes at exit
}
