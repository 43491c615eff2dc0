// Reading a text file into lines within the line limit and the memory reserve.
#include "windows/TextDocument.h"

#include "platform/Memory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace {

constexpr size_t ReadBlock = 65536;
constexpr size_t HeapUnit = 8;     // the heap hands out blocks in these units
constexpr size_t IndexItemSize = 4; // one pointer of the line index

// Opens a regular file for reading; -1 when it cannot be read as text.
int OpenForReading(const std::string& fileName)
{
    if (fileName.empty())
        return -1;
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Splits the bytes of the file into lines as they come, block by block.
class LineSplitter {
public:
    // Feeds one byte; true when it ended a line (then Take gives it).
    bool Feed(char c)
    {
        if (afterCr_) {
            afterCr_ = false;
            if (c == '\n')
                return false; // the LF of a CR LF
        }
        if (c == '\r' || c == '\n') {
            afterCr_ = c == '\r';
            open_ = false;
            return true;
        }
        open_ = true;
        if (line_.size() < TextDocument::MaxLineLength)
            line_.push_back(c);
        return false;
    }
    // True while a line has begun that no line end has closed yet.
    bool Open() const { return open_; }
    // True when the next byte would begin a new line (not the LF of a CR LF).
    bool StartsLine(char c) const { return !(afterCr_ && c == '\n'); }
    std::string Take()
    {
        std::string line;
        line.swap(line_);
        open_ = false;
        return line;
    }

private:
    std::string line_;
    bool open_ = false;
    bool afterCr_ = false;
};

} // namespace

TextDocument::TextDocument(const std::string& fileName, uint8_t mode, uint32_t reserve)
    : FileName(fileName.substr(0, MaxFileName)), Mode(mode)
{
    const int fd = OpenForReading(FileName);
    if (fd < 0)
        return;
    opened_ = ReadFile(fd, reserve);
    ::close(fd);
    if (!opened_) {
        // What was read before the error is not the file: nothing stays.
        Lines.clear();
        Status = 0;
        Memory::Release(charged_);
        charged_ = 0;
        capacity_ = 0;
    }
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
    ::close(fd);
    return true;
}

bool TextDocument::ReadFile(int fd, uint32_t reserve)
{
    LineSplitter splitter;
    std::array<char, ReadBlock> block;
    bool full = false; // MaxLines held: anything more that follows is cut off
    for (;;) {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        for (ssize_t i = 0; i < got; ++i) {
            const char c = block[static_cast<size_t>(i)];
            if (full) {
                if (splitter.StartsLine(c)) {
                    Status |= StatusTooManyLines;
                    return true;
                }
                splitter.Feed(c);
                continue;
            }
            if (splitter.Feed(c)) {
                if (!AddLine(splitter.Take(), reserve))
                    return true;
                full = LineCount() == MaxLines;
            }
        }
    }
    if (splitter.Open() && !full)
        AddLine(splitter.Take(), reserve);
    return true;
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
