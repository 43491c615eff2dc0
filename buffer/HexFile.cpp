// Intel HEX: the format check, the record loader and the writer.
#include "buffer/HexFile.h"

#include "buffer/AddressRange.h"
#include "buffer/AtomicFile.h"
#include "buffer/HexDigits.h"
#include "buffer/TextLineReader.h"
#include "buffer/UserInterface.h"
#include "platform/SystemError.h"
#include "platform/Utility.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int CannotReadString = 13058;
constexpr int InvalidFormatString = 13060;
constexpr int BeyondBufferString = 13062;
constexpr int CheckingString = 13065;

constexpr int MaxRecordBytes = 16; // data bytes per record written
constexpr int DataRecord = 0x00;
constexpr int EndRecord = 0x01;
constexpr int MinRecordLength = 9; // ":" count address type, before the checksum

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
    return (sum & 0xFF) == 0;
}

uint16_t CheckLines(TextLineReader& reader)
{
    std::string_view line;
    bool tooLong;
    for (;;) {
        switch (reader.Next(line, tooLong)) {
        case TextLineReader::Status::End:
            return 0;
        case TextLineReader::Status::ReadError:
            return HexReadFailed;
        case TextLineReader::Status::Line:
            break;
        }
        int count = 0;
        if (tooLong || !RecordIsValid(line, count))
            return HexBadFormat;
        // Nothing may follow the end record, not even an empty line.
        if (count == 0)
            return reader.AtEnd() ? (reader.Failed() ? HexReadFailed : 0) : HexBadFormat;
    }
}

// Relies on the format check: a line it would refuse is still read safely (the
// fields as HexToNumber gives them, never past the line or the buffer).
uint16_t LoadLine(std::string_view line, BufferImage& image)
{
    if (line.size() < MinRecordLength || Field(line, TypeAt, 2) != DataRecord)
        return 0;
    uint16_t flags = 0;
    int32_t count = Field(line, CountAt, 2);
    uint32_t address = static_cast<uint32_t>(Field(line, AddressAt, 4)) & 0xFFFF;
    for (int32_t k = 0; k < count; ++k) {
        size_t at = DataAt + 2 * static_cast<size_t>(k);
        if (at + 2 > line.size())
            break;
        if (address >= BufferSize)
            flags |= HexBeyondBuffer;
        else
            image[address] = static_cast<uint8_t>(Field(line, at, 2) & 0xFF);
        address = (address + 1) & 0xFFFF; // 16-bit addresses wrap to 0000h
    }
    return flags;
}

uint16_t LoadLines(TextLineReader& reader, BufferImage& image)
{
    uint16_t flags = 0;
    std::string_view line;
    bool tooLong;
    for (;;) {
        switch (reader.Next(line, tooLong)) {
        case TextLineReader::Status::End:
            return flags;
        case TextLineReader::Status::ReadError:
            return flags | HexReadFailed;
        case TextLineReader::Status::Line:
            break;
        }
        if (!tooLong)
            flags |= LoadLine(line, image);
    }
}

// An open file's descriptor for the time of one reading. A medium that is not
// ready asks the system-error function whether to try the open again.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string& name)
    {
        do
            fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        while (fd_ < 0 && (errno == EINTR || RetryAfterSystemError(errno, FileAccess::Reading, name)));
    }
    ~ReadOnlyFile() { Close(); }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    int Fd() const { return fd_; }
    bool Close()
    {
        int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_ = -1;
};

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
    TextLineReader reader(text);
    return CheckLines(reader);
}

uint16_t LoadHexText(std::string_view text, BufferImage& image)
{
    TextLineReader reader(text);
    return LoadLines(reader, image);
}

uint16_t CheckHexFile(const std::string& fileName)
{
    if (HasForbiddenExtension(fileName))
        return HexBadFormat; // not even opened
    ReadOnlyFile file(fileName);
    if (file.Fd() < 0)
        return HexReadFailed;
    TextLineReader reader(file.Fd());
    uint16_t flags = CheckLines(reader);
    if (!file.Close())
        flags |= HexReadFailed;
    return flags;
}

uint16_t LoadHexRecords(const std::string& fileName)
{
    ReadOnlyFile file(fileName);
    if (file.Fd() < 0)
        return HexReadFailed;
    // Loaded into a copy: a file that cannot be read to its end changes nothing.
    BufferImage image = TheBuffer();
    TextLineReader reader(file.Fd());
    uint16_t flags = LoadLines(reader, image);
    if (!file.Close())
        flags |= HexReadFailed;
    if (!(flags & HexReadFailed))
        TheBuffer() = image;
    return flags;
}

bool LoadHex(const std::string& fileName)
{
    UserInterface& user = User();
    user.OpenWaitNotice(user.Text(CheckingString));
    uint16_t flags = CheckHexFile(fileName);
    user.CloseWaitNotice();
    if (flags != 0) {
        if (flags & HexReadFailed)
            user.MessageBox(user.Text(CannotReadString), MfError | MfOKButton);
        if (flags & HexBadFormat)
            user.MessageBox(user.Text(InvalidFormatString), MfError | MfOKButton);
        return false;
    }

    flags = LoadHexRecords(fileName);
    if (flags & HexReadFailed)
        user.MessageBox(user.Text(CannotReadString), MfError | MfOKButton);
    if (flags & HexBeyondBuffer)
        user.MessageBox(user.Text(BeyondBufferString), MfInformation | MfOKButton);
    return !(flags & HexReadFailed);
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

bool SaveHex(const std::string& fileName, int first, int last)
{
    if (!CheckSaveRange(first, last))
        return false;
    return WriteFileAtomically(fileName, HexText(TheBuffer(), first, last));
}
