// Reading a text file into lines within the line limit and the memory reserve.
#include "windows/TextDocument.h"

#include "buffer/TextLineReader.h"
#include "platform/Memory.h"
#include "platform/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

constexpr size_t HeapUnit = 8;      // the heap hands out blocks in these units
constexpr size_t IndexItemSize = 4; // one pointer of the line index

// Opens a file without blocking (a FIFO, a device); -1 when it cannot be. The
// viewer opens and reads on its own descriptor rather than through ReadWholeFile
// by name: a failure is reported as "cannot open", without the system-error
// question the user's data files get.
int OpenForReading(const std::string& fileName)
{
    if (fileName.empty())
        return -1;
    return ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

// Reads the front of a regular file: all of it when it is at most FrontBytes,
// else FrontBytes and `cut`.
bool ReadFront(const std::string& fileName, std::string& text, bool& cut)
{
    const int fd = OpenForReading(fileName);
    if (fd < 0)
        return false;
    WholeFileRead how;
    how.MaxBytes = TextDocument::FrontBytes + 1;
    how.FrontOnly = true;
    const WholeFileStatus status = ReadWholeDescriptor(fd, how, text);
    ::close(fd);
    if (status != WholeFileStatus::Read)
        return false;
    cut = text.size() > TextDocument::FrontBytes;
    if (cut)
        text.resize(TextDocument::FrontBytes);
    return true;
}

// Of a front that was cut, the part that holds whole lines: the line the cut ran
// into is kept only when it is long enough to be cut to MaxLineLength anyway.
std::string_view WholeLinesOf(std::string_view front)
{
    const size_t lastEnd = front.find_last_of("\r\n");
    const size_t tail = lastEnd == std::string_view::npos ? front.size() : front.size() - lastEnd - 1;
    if (tail >= TextDocument::MaxLineLength)
        return front;
    return front.substr(0, front.size() - tail);
}

} // namespace

TextDocument::TextDocument(const std::string& fileName, uint8_t mode, uint32_t reserve)
    : FileName(fileName.substr(0, MaxFileName)), Mode(mode)
{
    std::string text;
    bool cut = false;
    opened_ = ReadFront(FileName, text, cut);
    if (opened_)
        SplitLines(cut ? WholeLinesOf(text) : std::string_view(text), cut, reserve);
}

TextDocument::~TextDocument()
{
    Memory::Release(charged_);
}

bool TextDocument::Readable(const std::string& fileName)
{
    const int fd = OpenForReading(fileName);
    if (fd < 0)
        return false;
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return regular;
}

void TextDocument::SplitLines(std::string_view text, bool cut, uint32_t reserve)
{
    TextLineReader reader(text, TextLineReader::TextRules);
    std::string_view line;
    bool tooLong = false;
    while (LineCount() < MaxLines && reader.Next(line, tooLong) == TextLineReader::Status::Line) {
        if (!AddLine(std::string(line), reserve))
            return;
    }
    if (!reader.AtEnd() || cut)
        Status |= StatusTooManyLines;
}

bool TextDocument::AddLine(std::string line, uint32_t reserve)
{
    if (Memory::MaxAvail() <= reserve || !ChargeCapacityFor(Lines.size() + 1)) {
        Status |= StatusMemoryShort;
        return false;
    }
    const size_t charge = LineCharge(line);
    if (!Memory::Charge(charge)) {
        Status |= StatusMemoryShort;
        return false;
    }
    charged_ += charge;
    Lines.push_back(std::move(line));
    return true;
}

// The index grows by CapacityStep items; each step is charged when it is needed.
bool TextDocument::ChargeCapacityFor(size_t count)
{
    while (count > capacity_) {
        const size_t bytes = CapacityStep * IndexItemSize;
        if (!Memory::Charge(bytes))
            return false;
        charged_ += bytes;
        capacity_ += CapacityStep;
    }
    return true;
}

// An empty line is held as no string at all.
size_t TextDocument::LineCharge(const std::string& line)
{
    if (line.empty())
        return 0;
    return (line.size() + 1 + HeapUnit - 1) / HeapUnit * HeapUnit;
}

std::string TextDocument::GetLine(int32_t n) const
{
    if (n < 1 || n > LineCount())
        return {};
    return Lines[static_cast<size_t>(n - 1)];
}

bool TextDocument::SetLine(const std::string& text, int32_t n)
{
    if (n < 1 || n > MaxLines)
        return false;
    // The editor's changes are kept even when the simulated heap is short: losing
    // a typed line would be worse than overrunning the simulation; what could not
    // be charged is simply not counted.
    ChargeCapacityFor(static_cast<size_t>(n));
    if (LineCount() < n)
        Lines.resize(static_cast<size_t>(n));
    std::string& line = Lines[static_cast<size_t>(n - 1)];
    const size_t oldCharge = LineCharge(line);
    line = text.substr(0, MaxLineLength);
    const size_t newCharge = LineCharge(line);
    if (newCharge > oldCharge) {
        if (Memory::Charge(newCharge - oldCharge))
            charged_ += newCharge - oldCharge;
    } else if (oldCharge > newCharge) {
        const size_t freed = std::min(oldCharge - newCharge, charged_);
        Memory::Release(freed);
        charged_ -= freed;
    }
    return true;
}
