// The progress region of a gang run on the terminal.
#include "cli/GangDisplay.h"

#include <algorithm>

namespace {

constexpr size_t OperationWidth = 11; // "Programming": the percentages line up

// At most `columns` characters of UTF-8 text: a region line that wrapped would
// take two rows and the cursor movements would miss.
std::string Clipped(const std::string& text, size_t columns)
{
    size_t shown = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (starts && shown++ == columns)
            return text.substr(0, i);
    }
    return text;
}

std::string Padded(std::string text, size_t width)
{
    if (text.size() < width)
        text.resize(width, ' ');
    return text;
}

std::string Up(size_t rows)
{
    return "\x1b[" + std::to_string(rows) + "A";
}
std::string Down(size_t rows)
{
    return "\x1b[" + std::to_string(rows) + "B";
}
constexpr const char* EraseLine = "\x1b[K";
constexpr const char* EraseBelow = "\x1b[J";

} // namespace

GangDisplay::GangDisplay(std::ostream& terminal, std::ostream& results, std::vector<std::string> tags, int width)
    : terminal_(terminal), results_(results), width_(std::max(width, 20))
{
    for (std::string& tag : tags) {
        tagWidth_ = std::max(tagWidth_, tag.size());
        ports_.push_back(PortLine{std::move(tag), "", -1, 0, ""});
    }
    std::lock_guard<std::mutex> hold(mutex_);
    closed_ = ports_.empty(); // no region: "up by 0 rows" would still move one
    if (!closed_)
        DrawRegion();
}

GangDisplay::~GangDisplay()
{
    Close();
}

void GangDisplay::Progress(size_t port, const std::string& operation, int percent)
{
    std::lock_guard<std::mutex> hold(mutex_);
    ports_.at(port).Operation = operation;
    ports_[port].Percent = std::clamp(percent, 0, 100);
    Redraw(port);
}

void GangDisplay::ChipDone(size_t port, const std::string& outcome)
{
    std::lock_guard<std::mutex> hold(mutex_);
    ++ports_.at(port).Chips;
    ports_[port].Last = outcome;
    Redraw(port);
}

void GangDisplay::Finish(size_t port, const std::string& outcome)
{
    std::lock_guard<std::mutex> hold(mutex_);
    ports_.at(port).Operation = outcome;
    ports_[port].Percent = -1;
    Redraw(port);
}

void GangDisplay::Message(const std::string& line)
{
    std::lock_guard<std::mutex> hold(mutex_);
    Above(terminal_, line);
}

void GangDisplay::Result(const std::string& line)
{
    std::lock_guard<std::mutex> hold(mutex_);
    Above(results_, line);
}

void GangDisplay::Close()
{
    std::lock_guard<std::mutex> hold(mutex_);
    closed_ = true;
    terminal_ << std::flush;
}

//   sim#2  Programming  45%  2 chips, last: passed, serial 5, 1.2 s
std::string GangDisplay::Format(const PortLine& port) const
{
    std::string line = Padded(port.Tag, tagWidth_) + "  ";
    if (port.Percent >= 0) {
        std::string percent = std::to_string(port.Percent);
        line += Padded(port.Operation, OperationWidth) + " " +
                std::string(3 - std::min<size_t>(3, percent.size()), ' ') + percent + "%";
    } else {
        line += port.Operation.empty() ? "..." : port.Operation;
    }
    if (port.Chips > 0)
        line += "  " + std::to_string(port.Chips) + (port.Chips == 1 ? " chip" : " chips") + ", last: " + port.Last;
    return Clipped(line, static_cast<size_t>(width_ - 1));
}

// Up to the port's row, the line rewritten, and back down below the region.
void GangDisplay::Redraw(size_t port)
{
    std::string line = Format(ports_[port]);
    if (closed_ || line == drawn_[port])
        return;
    drawn_[port] = line;
    size_t rows = ports_.size() - port;
    terminal_ << Up(rows) << "\r" << line << EraseLine << Down(rows) << "\r" << std::flush;
}

// The region is erased, the line written where it began, and the region drawn
// again below it: the line scrolls up with those before it. The line may wrap;
// erasing to the end of the screen clears whatever it left of the region.
void GangDisplay::Above(std::ostream& stream, const std::string& line)
{
    if (closed_) {
        stream << line << "\n" << std::flush;
        return;
    }
    terminal_ << Up(ports_.size()) << "\r" << EraseBelow << std::flush;
    stream << line << "\n" << std::flush;
    DrawRegion();
}

void GangDisplay::DrawRegion()
{
    drawn_.clear();
    for (const PortLine& port : ports_) {
        drawn_.push_back(Format(port));
        terminal_ << drawn_.back() << EraseLine << "\n";
    }
    terminal_ << std::flush;
}
