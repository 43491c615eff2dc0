// Intel HEX: the format check, the record loader and the writer.
#include "buffer/HexFile.h"

#include "buffer/AddressRange.h"
#include "buffer/OverlapCheck.h"
#include "buffer/TextLineReader.h"
#include "platform/AtomicFile.h"
#include "platform/HexDigits.h"
#include "platform/Utility.h"
#include "platform/WholeFile.h"
#include "userport/UserInterface.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <utility>

namespace {

constexpr int CannotReadString = 13058;
constexpr int InvalidFormatString = 13060;
constexpr int BeyondBufferString = 13062;
constexpr int CheckingString = 13065;

constexpr int MaxRecordBytes = 16; // data bytes per record written
constexpr int DataRecord = 0x00;
constexpr int EndRecord = 0x01;
constexpr int SegmentRecord = 0x02;      // base = value * 16
constexpr int LinearRecord = 0x04;       // base = value * 65536
constexpr int FirstUnknownRecord = 0x06; // 03 and 05 are start addresses
constexpr int BaseRecordCount = 2;       // a base record carries one 16-bit value
constexpr int MinRecordLength = 9;       // ":" count address type, before the checksum

//   position  1    2-3    4-7      8-9   10 ...        last two
//             ":"  count  address  type  data pairs    checksum
constexpr size_t CountAt = 1, AddressAt = 3, TypeAt = 7, DataAt = 9;

// A field read the way every hexadecimal text of the program is read. Capital
// digits, all a checked file holds, take a shortcut with the same result.
int32_t Field(std::string_view line, size_t at, size_t digits)
{
    int32_t value = 0;
    for (size_t i = 0; i < digits; ++i) {
        int digit = CapitalHexDigitValue(line[at + i]);
        if (digit < 0)
            return HexToNumber(line.substr(at, digits));
        value = value * 16 + digit;
    }
    return value;
}

int PairValue(std::string_view line, size_t at)
{
    return CapitalHexDigitValue(line[at]) * 16 + CapitalHexDigitValue(line[at + 1]);
}

bool HasForbiddenExtension(const std::string& fileName)
{
    size_t dot = fileName.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string_view extension = std::string_view(fileName).substr(dot);
    return extension == ".EXE" || extension == ".COM";
}

// One line of the format check: true when it is a well-formed record. One pass
// checks the digits and sums the pairs (a valid record has an odd length, so
// every character after the colon belongs to a pair).
bool RecordIsValid(std::string_view line, int& count)
{
    if (line.size() < MinRecordLength || line[0] != ':' || line.size() % 2 == 0)
        return false;
    unsigned sum = 0;
    int bad = 0;
    for (size_t i = 1; i + 1 < line.size(); i += 2) {
        int high = CapitalHexDigitValue(line[i]), low = CapitalHexDigitValue(line[i + 1]);
        bad |= high | low; // negative once any character is not a capital digit
        sum += static_cast<unsigned>(high * 16 + low);
    }
    if (bad < 0)
        return false;
    count = PairValue(line, CountAt);
    int type = PairValue(line, TypeAt);
    if (line.size() != static_cast<size_t>(2 * count + 11))
        return false;
    if (count == 0 && type != EndRecord)
        return false;
    // A base record of another length leaves the place of the data after it
    // unknown: loading them anywhere would be a guess.
    if ((type == SegmentRecord || type == LinearRecord) && count != BaseRecordCount)
        return false;
    return (sum & 0xFF) == 0;
}

uint16_t CheckLines(TextLineReader& reader)
{
    std::string_view line;
    bool tooLong;
    for (;;) {
        switch (reader.Next(line, tooLong)) {
        case TextLineReader::Status::End: return 0;
        case TextLineReader::Status::Line: break;
        }
        int count = 0;
        if (tooLong || !RecordIsValid(line, count))
            return HexBadFormat;
        // Nothing may follow the end record, not even an empty line.
        if (count == 0)
            return reader.AtEnd() ? 0 : HexBadFormat;
    }
}

// Where the data records go: the base set by the last type 02 or 04 record, and
// the lowest address found beyond the buffer.
struct HexPlacement {
    uint32_t Base = 0;
    std::optional<uint32_t> FirstBeyond;
};

// Relies on the format check: a line it would refuse is still read safely (the
// fields as HexToNumber gives them, never past the line or the buffer).
uint16_t LoadLine(std::string_view line, BufferImage& image, HexPlacement& place)
{
    if (line.size() < MinRecordLength)
        return 0;
    int32_t type = Field(line, TypeAt, 2);
    if ((type == SegmentRecord || type == LinearRecord) && line.size() >= DataAt + 4) {
        uint32_t value = static_cast<uint32_t>(Field(line, DataAt, 4)) & 0xFFFF;
        place.Base = type == SegmentRecord ? value << 4 : value << 16;
        return 0;
    }
    if (type != DataRecord)
        return 0;
    uint16_t flags = 0;
    int32_t count = Field(line, CountAt, 2);
    uint32_t offset = static_cast<uint32_t>(Field(line, AddressAt, 4)) & 0xFFFF;
    for (int32_t k = 0; k < count; ++k) {
        size_t at = DataAt + 2 * static_cast<size_t>(k);
        if (at + 2 > line.size())
            break;
        uint64_t address = uint64_t{place.Base} + offset;
        if (address >= BufferSize) {
            flags |= HexBeyondBuffer;
            // The highest base is FFFF0000h and the offset 16 bits: it fits.
            uint32_t here = static_cast<uint32_t>(address);
            place.FirstBeyond = place.FirstBeyond ? std::min(*place.FirstBeyond, here) : here;
        } else {
            image[static_cast<size_t>(address)] = static_cast<uint8_t>(Field(line, at, 2) & 0xFF);
        }
        offset = (offset + 1) & 0xFFFF; // the record's 16-bit offset wraps within its base
    }
    return flags;
}

uint16_t LoadLines(TextLineReader& reader, BufferImage& image, std::optional<uint32_t>* firstBeyond)
{
    uint16_t flags = 0;
    HexPlacement place;
    std::string_view line;
    bool tooLong;
    for (;;) {
        switch (reader.Next(line, tooLong)) {
        case TextLineReader::Status::End:
            if (firstBeyond)
                *firstBeyond = place.FirstBeyond;
            return flags;
        case TextLineReader::Status::Line: break;
        }
        if (!tooLong)
            flags |= LoadLine(line, image, place);
    }
}

// The messages of a refused file, in the order the user reads them.
void ReportRefusal(uint16_t flags, UserInterface& user)
{
    if (flags & HexReadFailed)
        user.MessageBox(user.Text(CannotReadString), MfErrorOK);
    if (flags & HexBadFormat)
        user.MessageBox(user.Text(InvalidFormatString), MfErrorOK);
}

// The load of a checked text into the buffer, telling of the data left out.
void LoadCheckedText(std::string_view text, BufferImage& image, UserInterface& user,
                     std::optional<uint32_t>* firstBeyond)
{
    if (LoadHexText(text, image, firstBeyond) & HexBeyondBuffer)
        user.MessageBox(user.Text(BeyondBufferString), MfInformationOK);
}

// The detailed check. Its verdict on each line must stay that of RecordIsValid
// (the fuzz target compares them); it only looks further to name the cause.

std::string TwoDigits(uint32_t value)
{
    std::string text;
    AppendHexDigits(text, value, 2);
    return text;
}

std::string DigitCause(char c)
{
    if (c >= 'a' && c <= 'f')
        return "lower-case hex digit";
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F)
        return std::string("not a hex digit '") + c + "'";
    return "not a hex digit (byte " + TwoDigits(byte) + "h)";
}

// What is wrong with the shape of the record: its characters and its length.
std::string ShapeCause(std::string_view line, bool tooLong)
{
    if (tooLong)
        return "line longer than " + std::to_string(HexMaxLineLength) + " characters";
    if (line.empty())
        return "empty line";
    if (line[0] != ':')
        return "no ':' at the start";
    for (char c : line.substr(1))
        if (CapitalHexDigitValue(c) < 0)
            return DigitCause(c);
    if (line.size() < CountAt + 2)
        return "record too short";
    size_t expected = 2 * static_cast<size_t>(PairValue(line, CountAt)) + 11;
    if (line.size() != expected)
        return line.size() < expected ? "record too short for its count" : "record longer than its count";
    return {};
}

// What is wrong with a record of the right shape; empty when nothing is.
std::string ContentCause(std::string_view line)
{
    const size_t checksumAt = line.size() - 2;
    unsigned sum = 0;
    for (size_t i = CountAt; i < checksumAt; i += 2)
        sum += static_cast<unsigned>(PairValue(line, i));
    unsigned given = static_cast<unsigned>(PairValue(line, checksumAt)), right = (0u - sum) & 0xFF;
    if (given != right)
        return "checksum " + TwoDigits(given) + ", expected " + TwoDigits(right);
    int count = PairValue(line, CountAt), type = PairValue(line, TypeAt);
    if (count == 0 && type != EndRecord)
        return "empty record of type " + TwoDigits(static_cast<uint32_t>(type)) +
               ": only the end record (01) has no data";
    if ((type == SegmentRecord || type == LinearRecord) && count != BaseRecordCount)
        return "type " + TwoDigits(static_cast<uint32_t>(type)) + " record of count " +
               TwoDigits(static_cast<uint32_t>(count)) + ", expected 02";
    return {};
}

// The command line's rules beyond the format check, on records that passed it:
// the base records are followed to place the data for the overlap check.
class StrictHexRules {
public:
    explicit StrictHexRules(const RecordStrictness& strict) : strict_(strict)
    {
        if (strict.OverlapsRefused)
            overlaps_.emplace();
    }

    std::string Cause(std::string_view line, int number)
    {
        int type = PairValue(line, TypeAt);
        if (strict_.UnknownTypesRefused && type >= FirstUnknownRecord)
            return "unknown record type " + TwoDigits(static_cast<uint32_t>(type));
        if (type == SegmentRecord || type == LinearRecord) {
            uint32_t value = static_cast<uint32_t>(PairValue(line, DataAt) * 256 + PairValue(line, DataAt + 2));
            base_ = type == SegmentRecord ? value << 4 : value << 16;
        }
        if (type != DataRecord || !overlaps_)
            return {};
        return OverlapCause(line, number);
    }

private:
    std::string OverlapCause(std::string_view line, int number)
    {
        int count = PairValue(line, CountAt);
        uint32_t offset = static_cast<uint32_t>(PairValue(line, AddressAt) * 256 + PairValue(line, AddressAt + 2));
        overlaps_->BeginRecord(number);
        for (int k = 0; k < count; ++k) {
            uint64_t address = uint64_t{base_} + ((offset + static_cast<uint32_t>(k)) & 0xFFFF);
            overlaps_->Add(address, static_cast<uint8_t>(PairValue(line, DataAt + 2 * static_cast<size_t>(k))));
        }
        std::string cause;
        overlaps_->EndRecord(cause);
        return cause;
    }

    const RecordStrictness& strict_;
    std::optional<OverlapCheck> overlaps_;
    uint32_t base_ = 0;
};

uint16_t Refuse(RecordProblem& problem, int line, std::string cause)
{
    problem.Line = line;
    problem.Cause = std::move(cause);
    return HexBadFormat;
}

void AppendRecord(std::string& out, const BufferImage& image, int address, int count)
{
    out += ':';
    AppendHexDigits(out, static_cast<uint32_t>(count), 2);
    AppendHexDigits(out, static_cast<uint32_t>(address), 4);
    AppendHexDigits(out, DataRecord, 2);
    unsigned sum = static_cast<unsigned>(count + (address >> 8) + (address & 0xFF));
    for (int k = 0; k < count; ++k) {
        uint8_t byte = image[static_cast<size_t>(address + k)];
        AppendHexDigits(out, byte, 2);
        sum += byte;
    }
    AppendHexDigits(out, (0u - sum) & 0xFF, 2);
    out += "\r\n";
}

} // namespace

uint16_t CheckHexText(std::string_view text)
{
    TextLineReader reader(SkipByteOrderMark(text));
    return CheckLines(reader);
}

uint16_t CheckHexTextDetailed(std::string_view text, const RecordStrictness& strict, RecordProblem& problem)
{
    problem = {};
    TextLineReader reader(SkipByteOrderMark(text));
    StrictHexRules rules(strict);
    std::string_view line;
    bool tooLong;
    int number = 0;
    while (reader.Next(line, tooLong) == TextLineReader::Status::Line) {
        ++number;
        std::string cause = ShapeCause(line, tooLong);
        if (cause.empty())
            cause = ContentCause(line);
        if (cause.empty())
            cause = rules.Cause(line, number);
        if (!cause.empty())
            return Refuse(problem, number, std::move(cause));
        if (PairValue(line, CountAt) == 0) // the end record, the check's last line
            return reader.AtEnd() ? 0 : Refuse(problem, number + 1, "line after the end record");
    }
    return strict.EndRequired ? Refuse(problem, number + 1, "no end record: the file stops early") : 0;
}

uint16_t LoadHexText(std::string_view text, BufferImage& image, std::optional<uint32_t>* firstBeyond)
{
    TextLineReader reader(SkipByteOrderMark(text));
    return LoadLines(reader, image, firstBeyond);
}

uint16_t ReadHexFile(const std::string& fileName, std::string& text)
{
    WholeFileRead how;
    how.MaxBytes = HexMaxFileBytes;
    return ReadWholeFile(fileName, how, text) == WholeFileStatus::Read ? 0 : HexReadFailed;
}

// One reading of the file: the check and the load see the same text, also when
// the name is a pipe or the file changes while it is read.
bool LoadHex(const std::string& fileName, BufferImage& image, UserInterface& user)
{
    user.OpenWaitNotice(user.Text(CheckingString));
    std::string text;
    uint16_t flags = HasForbiddenExtension(fileName) ? HexBadFormat : ReadHexFile(fileName, text);
    if (flags == 0)
        flags = CheckHexText(text);
    user.CloseWaitNotice();
    if (flags != 0) {
        ReportRefusal(flags, user);
        return false;
    }
    LoadCheckedText(text, image, user, nullptr);
    return true;
}

bool LoadHexFromText(std::string_view text, BufferImage& image, UserInterface& user,
                     std::optional<uint32_t>* firstBeyond)
{
    user.OpenWaitNotice(user.Text(CheckingString));
    uint16_t flags = CheckHexText(text);
    user.CloseWaitNotice();
    if (flags != 0) {
        ReportRefusal(flags, user);
        return false;
    }
    LoadCheckedText(text, image, user, firstBeyond);
    return true;
}

std::string HexText(const BufferImage& image, int first, int last)
{
    std::string text;
    text.reserve(static_cast<size_t>(last - first + 1) / MaxRecordBytes * 45 + 64);
    for (int address = first; address <= last; address += MaxRecordBytes)
        AppendRecord(text, image, address, std::min(MaxRecordBytes, last - address + 1));
    text += ":00000001FF\r\n";
    return text;
}

bool SaveHex(const std::string& fileName, int first, int last, const BufferImage& image, UserInterface& user)
{
    if (!CheckSaveRange(first, last, user))
        return false;
    return WriteFileAtomically(fileName, HexText(image, first, last));
}
