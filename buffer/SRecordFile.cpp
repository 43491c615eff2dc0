// Motorola S-records: the reader with its check, and the writer.
#include "buffer/SRecordFile.h"

#include "buffer/AddressRange.h"
#include "buffer/OverlapCheck.h"
#include "platform/AtomicFile.h"
#include "platform/HexDigits.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// The count is a single byte, so at most 255 bytes can follow it: address, data and checksum
// together.
constexpr int MaxCount = 255;
constexpr size_t MaxLineLength = 4 + 2 * MaxCount; // "S" type count, then the counted bytes
constexpr int DataBytesPerRecord = 32;             // what srec_cat writes too
constexpr std::string_view Header = "VEL52";
// The checksum is the complement of the bytes before it: 03 + 00 + 00 = 03, which gives FC.
constexpr std::string_view EndRecordText = "S9030000FC\n"; // start address 0000

enum class Kind { Header, Data, Count, End, Undefined };

struct TypeInfo {
    Kind What;
    int AddressBytes;
};

// `AddressBytes` is the width of the field after the count. For S5 and S6 that field holds a
// number of records instead of an address, but it is read the same way. S4 falls to the default.
TypeInfo InfoOf(int type)
{
    switch (type) {
    case 0: return {Kind::Header, 2};
    case 1: return {Kind::Data, 2};
    case 2: return {Kind::Data, 3};
    case 3: return {Kind::Data, 4};
    case 5: return {Kind::Count, 2};
    case 6: return {Kind::Count, 3};
    case 7: return {Kind::End, 4};
    case 8: return {Kind::End, 3};
    case 9: return {Kind::End, 2};
    default: return {Kind::Undefined, 0};
    }
}

// Small letters are handled here and the rest is left to CapitalHexDigitValue; callers take a
// negative result as "not a hex digit".
int DigitValue(char c)
{
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : CapitalHexDigitValue(c);
}

std::string TwoDigits(uint32_t value)
{
    std::string text;
    AppendHexDigits(text, value, 2);
    return text;
}

// A character as a cause names it: 'G', or (byte 09h) when it does not print.
std::string CharacterText(char c)
{
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F)
        return std::string("'") + c + "'";
    return "(byte " + TwoDigits(byte) + "h)";
}

// The next line from `pos` on, its line end (CR LF, LF or CR) skipped.
std::string_view NextLine(std::string_view text, size_t& pos)
{
    size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
    std::string_view line = text.substr(pos, end - pos);
    pos = end;
    // CR LF is stepped over as one line end; taken as two, it would yield an extra empty line and
    // shift the line numbers in the causes.
    if (pos < text.size())
        pos += text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n' ? 2 : 1;
    return line;
}

// A record of the right shape: its type and its bytes from the count on.
struct SRecord {
    int Type = 0;
    // Sized for the largest count, so an index up to Count() stays inside the array whatever the
    // file says.
    std::array<uint8_t, 1 + MaxCount> Bytes{}; // count, address, data, checksum
    int Count() const { return Bytes[0]; }
};

// What is wrong with the record's characters and length; empty when nothing is,
// the record then decoded.
std::string ShapeCause(std::string_view line, SRecord& record)
{
    if (line.size() > MaxLineLength)
        return "line longer than " + std::to_string(MaxLineLength) + " characters";
    // Reading line[0] needs a line that is not empty; Line() returns before this call for an empty
    // one.
    if (line[0] != 'S')
        return "no 'S' at the start";
    if (line.size() < 2)
        return "record too short";
    if (line[1] < '0' || line[1] > '9')
        return "not a record type " + CharacterText(line[1]);
    // This has to come before any decoding: the conversions below use DigitValue without looking
    // for a negative result.
    for (char c : line.substr(2))
        if (DigitValue(c) < 0)
            return "not a hex digit " + CharacterText(c);
    if (line.size() < 4)
        return "record too short";
    record.Type = line[1] - '0';
    record.Bytes[0] = static_cast<uint8_t>(DigitValue(line[2]) * 16 + DigitValue(line[3]));
    // Type and count take 4 characters and each counted byte 2 more: S9030000FC has count 3, so 4
    // + 6 = 10 characters.
    size_t expected = 4 + 2 * static_cast<size_t>(record.Count());
    if (line.size() != expected)
        return line.size() < expected ? "record too short for its count" : "record longer than its count";
    // Byte i stands at character 2 + 2 * i: the count at 2, the first address byte at 4.
    for (int i = 1; i <= record.Count(); ++i) {
        size_t at = 2 + 2 * static_cast<size_t>(i);
        record.Bytes[static_cast<size_t>(i)] =
            static_cast<uint8_t>(DigitValue(line[at]) * 16 + DigitValue(line[at + 1]));
    }
    return {};
}

// Adds up the count, address and data, stopping before the checksum at index Count(), and compares
// the complement of the sum's low byte. A count of 0 is refused here: the count byte itself is
// then taken as the checksum, 00 where FF is expected.
std::string ChecksumCause(const SRecord& record)
{
    unsigned sum = 0;
    for (int i = 0; i < record.Count(); ++i)
        sum += record.Bytes[static_cast<size_t>(i)];
    unsigned given = record.Bytes[static_cast<size_t>(record.Count())], right = ~sum & 0xFF;
    if (given == right)
        return {};
    return "checksum " + TwoDigits(given) + ", expected " + TwoDigits(right);
}

// The high byte comes first. Apply makes sure beforehand that the record is long enough to hold
// the field.
uint32_t AddressOf(const SRecord& record, int addressBytes)
{
    uint32_t address = 0;
    for (int i = 1; i <= addressBytes; ++i)
        address = address << 8 | record.Bytes[static_cast<size_t>(i)];
    return address;
}

// The reading of one text, record by record, into a copy of the image.
class SRecordReader {
public:
    SRecordReader(const RecordStrictness& strict, const BufferImage& image) : strict_(strict), image_(image)
    {
        if (strict.OverlapsRefused)
            overlaps_.emplace();
    }

    // An empty cause when the line is fine.
    std::string Line(std::string_view line, int number)
    {
        // Empty lines pass even after the end record, and they leave `countedLast_` as it was, so
        // blank lines after a final count record do no harm.
        if (line.empty())
            return {};
        if (ended_)
            return "line after the end record";
        SRecord record;
        std::string cause = ShapeCause(line, record);
        if (cause.empty())
            cause = ChecksumCause(record);
        // Cleared before Apply, which may set it again: a matching S5 followed by another S1 no
        // longer completes the file.
        countedLast_ = false;
        if (cause.empty())
            cause = Apply(record, number);
        return cause;
    }

    // An end record, or a count record last that matched: srec_cat writes no end
    // record for an image without a start address (a binary one), and a file cut
    // short would not end in a count of all its data records either.
    bool Complete() const { return ended_ || countedLast_; }
    const BufferImage& Image() const { return image_; }
    const std::optional<uint32_t>& FirstBeyond() const { return firstBeyond_; }

private:
    std::string Apply(const SRecord& record, int number)
    {
        TypeInfo info = InfoOf(record.Type);
        // Under the lenient rules such a record is skipped, though its shape and checksum have
        // already been checked.
        if (info.What == Kind::Undefined)
            return strict_.UnknownTypesRefused ? "unknown record type S" + std::to_string(record.Type) : "";
        // The extra 1 is the checksum. Without this check the data length in Store could become
        // negative and the address could take in the checksum byte. An S1 with count 3 passes and
        // simply has no data.
        if (record.Count() < info.AddressBytes + 1)
            return "record too short for its address";
        switch (info.What) {
        case Kind::Data: ++dataRecords_; return Store(record, info.AddressBytes, number);
        case Kind::Count:
            if (std::string cause = CountCause(AddressOf(record, info.AddressBytes), info.AddressBytes); !cause.empty())
                return cause;
            countedLast_ = true;
            return {};
        case Kind::End: ended_ = true; return {};
        default: return {};
        }
    }

    // A count record holds the number of data records modulo its field.
    std::string CountCause(uint32_t count, int addressBytes) const
    {
        // After 65537 data records a two-byte field holds 1; the cause still names the full
        // number.
        uint64_t seen = dataRecords_ % (uint64_t{1} << (8 * addressBytes));
        if (count == seen)
            return {};
        return "record count " + std::to_string(count) + ", but " + std::to_string(dataRecords_) +
               " data records before it";
    }

    std::string Store(const SRecord& record, int addressBytes, int number)
    {
        // Kept in 64 bits so that an S3 record starting at FFFFFFFFh runs on to 100000000h instead
        // of wrapping round to address 0.
        const uint64_t address = AddressOf(record, addressBytes);
        // An S1 record with count 13h (19) has 19 - 2 - 1 = 16 data bytes.
        const int dataBytes = record.Count() - addressBytes - 1;
        if (overlaps_)
            overlaps_->BeginRecord(number);
        for (int k = 0; k < dataBytes; ++k) {
            uint8_t value = record.Bytes[static_cast<size_t>(1 + addressBytes + k)];
            uint64_t at = address + static_cast<uint64_t>(k);
            if (overlaps_)
                overlaps_->Add(at, value);
            // A record may straddle the end: of 32 bytes at 1FF0h the first 16 are stored and the
            // others left out, with 2000h noted below.
            if (at < static_cast<uint64_t>(BufferSize))
                image_[static_cast<size_t>(at)] = value;
        }
        // The first byte beyond the buffer is the record's first, or 2000h: both
        // fit in 32 bits.
        if (dataBytes > 0 && address + static_cast<uint64_t>(dataBytes) > static_cast<uint64_t>(BufferSize)) {
            auto beyond = static_cast<uint32_t>(std::max<uint64_t>(address, BufferSize));
            // Records may come in any order of address, so the lowest one seen so far is kept.
            firstBeyond_ = firstBeyond_ ? std::min(*firstBeyond_, beyond) : beyond;
        }
        std::string cause;
        // The result can be ignored because `cause` is filled just when the record conflicts. The
        // bytes are in `image_` by then, but that is a copy which LoadSRecordText drops on
        // failure.
        if (overlaps_)
            overlaps_->EndRecord(cause);
        return cause;
    }

    // A reference, not a copy: the strictness given to the constructor must outlive the reader.
    const RecordStrictness& strict_;
    BufferImage image_;
    std::optional<OverlapCheck> overlaps_;
    std::optional<uint32_t> firstBeyond_;
    uint64_t dataRecords_ = 0;
    bool ended_ = false;
    bool countedLast_ = false; // the last record was a count record that matched
};

// Writes one record with a two-byte address. The length includes address and checksum, so `count`
// may be at most 252 for it to fit its two digits. `data` may be null when `count` is 0.
void AppendRecord(std::string& out, char type, uint32_t address, const uint8_t* data, int count)
{
    constexpr int AddressBytes = 2;
    const int length = AddressBytes + count + 1;
    out += 'S';
    out += type;
    AppendHexDigits(out, static_cast<uint32_t>(length), 2);
    AppendHexDigits(out, address, 2 * AddressBytes);
    unsigned sum = static_cast<unsigned>(length) + (address >> 8 & 0xFF) + (address & 0xFF);
    for (int k = 0; k < count; ++k) {
        AppendHexDigits(out, data[k], 2);
        sum += data[k];
    }
    AppendHexDigits(out, ~sum & 0xFF, 2);
    out += '\n';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

// Judges by the first line that is not blank, and by its characters alone: neither count nor
// checksum is compared, so a damaged record still qualifies. Text that is all blanks gives an
// empty line and false.
bool LooksLikeSRecords(std::string_view text)
{
    text = SkipByteOrderMark(text);
    size_t pos = static_cast<size_t>(std::find_if_not(text.begin(), text.end(), IsBlank) - text.begin());
    std::string_view line = NextLine(text, pos);
    return line.size() >= 4 && line[0] == 'S' && line[1] >= '0' && line[1] <= '9' &&
           std::all_of(line.begin() + 2, line.end(), [](char c) { return DigitValue(c) >= 0; });
}

bool LoadSRecordText(std::string_view text, const RecordStrictness& strict, BufferImage& image,
                     std::optional<uint32_t>& firstBeyond, RecordProblem& problem)
{
    problem = {};
    text = SkipByteOrderMark(text);
    SRecordReader reader(strict, image);
    int number = 0;
    // NextLine moves `pos` forward by at least one character each time, so the loop ends; a line
    // end at the very end of the text adds no further line.
    for (size_t pos = 0; pos < text.size();) {
        std::string_view line = NextLine(text, pos);
        if (std::string cause = reader.Line(line, ++number); !cause.empty()) {
            problem = {number, std::move(cause)};
            return false;
        }
    }
    if (strict.EndRequired && !reader.Complete()) {
        problem = {number + 1, "no end record: the file stops early"};
        return false;
    }
    image = reader.Image();
    firstBeyond = reader.FirstBeyond();
    return true;
}

// Writes the header, the data from `first` to `last` inclusive, a count record and the end record.
// The range is not checked here and must lie within the image.
std::string SRecordText(const BufferImage& image, int first, int last)
{
    std::string text;
    // A full record takes 75 characters: 2 for the type, 2 count, 4 address, 64 data, 2 checksum
    // and the newline. The 64 is room for the other records; a low estimate would merely cost a
    // reallocation.
    text.reserve(static_cast<size_t>(last - first + 1) / DataBytesPerRecord * 75 + 64);
    AppendRecord(text, '0', 0, reinterpret_cast<const uint8_t*>(Header.data()), static_cast<int>(Header.size()));
    uint32_t records = 0;
    // The last record takes what is left: 0 to 40 gives one record of 32 bytes and one of 9.
    for (int address = first; address <= last; address += DataBytesPerRecord, ++records)
        AppendRecord(text, '1', static_cast<uint32_t>(address), image.data() + address,
                     std::min(DataBytesPerRecord, last - address + 1));
    // The number of records goes where the address would be. A full buffer of 2000h bytes makes
    // 256 records, well within the two bytes.
    AppendRecord(text, '5', records, nullptr, 0);
    text += EndRecordText;
    return text;
}

bool SaveSRecords(const std::string& fileName, int first, int last, const BufferImage& image, UserInterface& user)
{
    // Must come first, since SRecordText indexes the image with this range unchecked.
    if (!CheckSaveRange(first, last, user))
        return false;
    return WriteFileAtomically(fileName, SRecordText(image, first, last));
}
