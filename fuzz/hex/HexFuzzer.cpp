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
//  - a plain reference reader, the rules of buffer/HexFile.h's header written out
//    again, accepts exactly what the check accepts, under the lenient rules and
//    under the strict ones of the command line (the detailed check), and both
//    name the same line as the first one at fault;
//  - a text the check accepts loads exactly what the reference reading of its
//    records gives, the buffer changes nowhere else, and the data dropped beyond
//    the buffer are reported with the lowest address the reference finds;
//  - the detailed check gives the plain check's verdict when lenient, accepts
//    under the strict rules only what the plain check accepts, and names a line
//    and a cause for what it refuses;
//  - whatever the text holds, loading never leaves the buffer (ASan watches).
#include "buffer/Buffer.h"
#include "buffer/HexFile.h"
#include "buffer/RecordCheck.h"
#include "fuzz/Oracle.h"
#include "platform/ScratchDirectory.h"
#include "platform/WholeFile.h"
#include "userport/UserInterface.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// --- the reference reader -----------------------------------------------------------
//
// The rules of the header comment, read plainly:
//  - a byte order mark at the very start is skipped; the text ends at its end or
//    at the first Ctrl-Z;
//  - lines end at CR LF, CR or LF; a last line without a line end counts, a
//    final line end starts no other line; a line has at most 255 characters;
//  - every line is a record: ":" and capital hex digits only, 2 * count + 11
//    characters, its bytes summing to 0 mod 256;
//  - a record of count 0 is of type 01 and the last thing in the text;
//  - types 02 and 04 carry two bytes and set the base (value * 16, value *
//    65536); data (type 00) go to base + address, the address wrapping at 16
//    bits; bytes at 2000h or above are dropped; other types are ignored;
//  - strict: the end record must be there, types 06 and above are refused, and a
//    record giving an address of the buffer another byte than an earlier line
//    gave it is refused.
// A refusal names the line at fault: for a line after the end record, and for a
// missing end record, the line after the last.
struct ReferenceResult {
    bool Accepted = false;
    int Line = 0;        // the refusal's line; 0 when accepted
    BufferImage Image{}; // accepted: the start image with the data loaded
    std::optional<uint32_t> FirstBeyond;
};

FUZZ_ORACLE int PlainDigit(char c)
{
    // Capital hex digits only.
    const int value = FuzzOracle::HexDigit(c);
    return c >= 'a' && c <= 'f' ? -1 : value;
}

FUZZ_ORACLE ReferenceResult ReferenceRead(std::string_view text, bool strict, const BufferImage& start)
{
    ReferenceResult result;
    result.Image = start;
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    if (const size_t z = text.find('\x1A'); z != std::string_view::npos)
        text = text.substr(0, z);

    // Strict: the line that gave each address of the buffer its byte, and the byte.
    static std::array<int, BufferSize> lineOf;
    static BufferImage given;
    if (strict)
        lineOf.fill(0);
    uint64_t base = 0;
    int number = 0;
    size_t at = 0;
    auto refuse = [&result](int line) {
        result.Accepted = false;
        result.Line = line;
        return result;
    };
    while (at < text.size()) {
        size_t end = at;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        const std::string_view line = text.substr(at, end - at);
        at = end;
        if (at < text.size()) {
            ++at;
            if (text[end] == '\r' && at < text.size() && text[at] == '\n')
                ++at;
        }
        ++number;

        if (line.size() > 255 || line.size() < 11 || line.size() % 2 == 0 || line[0] != ':')
            return refuse(number);
        std::array<int, 128> bytes{}; // a line of 255 characters holds 127 pairs
        int sum = 0;
        for (size_t i = 1; i < line.size(); i += 2) {
            const int high = PlainDigit(line[i]), low = PlainDigit(line[i + 1]);
            if (high < 0 || low < 0)
                return refuse(number);
            bytes[i / 2] = high * 16 + low;
            sum += high * 16 + low;
        }
        const int count = bytes[0], type = bytes[3];
        const uint32_t address = static_cast<uint32_t>(bytes[1] * 256 + bytes[2]);
        if (line.size() != static_cast<size_t>(2 * count + 11) || sum % 256 != 0)
            return refuse(number);
        if (count == 0 && type != 0x01)
            return refuse(number);
        if ((type == 0x02 || type == 0x04) && count != 2)
            return refuse(number);
        if (strict && type >= 0x06)
            return refuse(number);
        if (type == 0x02 || type == 0x04) {
            const uint64_t value = static_cast<uint64_t>(bytes[4] * 256 + bytes[5]);
            base = type == 0x02 ? value * 16 : value * 65536;
        }
        if (type == 0x00) {
            for (int k = 0; k < count; ++k) {
                const uint64_t place = base + ((address + static_cast<uint32_t>(k)) % 65536);
                const uint8_t value = static_cast<uint8_t>(bytes[4 + static_cast<size_t>(k)]);
                if (place >= BufferSize) {
                    if (!result.FirstBeyond || place < *result.FirstBeyond)
                        result.FirstBeyond = static_cast<uint32_t>(place);
                    continue;
                }
                if (strict && lineOf[place] != 0 && given[place] != value)
                    return refuse(number);
                result.Image[place] = value;
            }
            if (strict)
                for (int k = 0; k < count; ++k) {
                    const uint64_t place = base + ((address + static_cast<uint32_t>(k)) % 65536);
                    if (place < BufferSize) {
                        lineOf[place] = number;
                        given[place] = static_cast<uint8_t>(bytes[4 + static_cast<size_t>(k)]);
                    }
                }
        }
        if (count == 0) // the end record: nothing may follow it
            return at < text.size() ? refuse(number + 1) : (result.Accepted = true, result);
    }
    if (strict)
        return refuse(number + 1);
    result.Accepted = true;
    return result;
}

// The check and the detailed check of `input` against the reference, both ways
// and by the line they name. `check` is CheckHexText(input).
void CompareWithReference(std::string_view input, uint16_t check, const ReferenceResult& lenient)
{
    if (lenient.Accepted != (check == 0))
        std::abort();
    RecordProblem problem;
    if ((CheckHexTextDetailed(input, LenientRecords, problem) == 0) != lenient.Accepted || problem.Line != lenient.Line)
        std::abort();
    const ReferenceResult strict = ReferenceRead(input, true, StartImage());
    if ((CheckHexTextDetailed(input, StrictRecords, problem) == 0) != strict.Accepted || problem.Line != strict.Line)
        std::abort();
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
    std::optional<uint32_t> firstBeyond;
    const uint16_t load = LoadHexText(seen, TheBuffer(), &firstBeyond);
    if (padded) {
        BufferImage fromInput = start;
        if (load != LoadHexText(input, fromInput) || TheBuffer() != fromInput)
            std::abort();
    }

    const ReferenceResult reference = ReferenceRead(input, false, start);
    CompareWithReference(input, padded ? CheckHexText(input) : check, reference);
    if (check == 0 && (TheBuffer() != reference.Image || firstBeyond != reference.FirstBeyond ||
                       ((load & HexBeyondBuffer) != 0) != firstBeyond.has_value()))
        std::abort();
    return 0; // the next input overwrites the file; the directory goes at exit
}
