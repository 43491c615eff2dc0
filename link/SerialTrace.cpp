// The serial trace: formatting and writing its lines.
#include "link/SerialTrace.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

uint64_t SteadyMicroseconds()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

SerialTrace::SerialTrace() : clock_(SteadyMicroseconds) {}

bool SerialTrace::OpenFile(const std::string& path, std::string& error)
{
    // The old file goes first, so a failed open leaves no file attached; a mirror, if set, still
    // keeps the trace active.
    file_.reset();
    // Close-on-exec: the simulator the line starts must not hold the trace open.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
        error = "cannot write the trace " + path + ": " + std::strerror(errno);
        return false;
    }
    // From here the stream owns the descriptor and fclose closes both; only when fdopen fails is
    // the descriptor closed by hand.
    FILE* file = ::fdopen(fd, "w");
    if (!file) {
        // The text is built before the close, which may change errno.
        error = "cannot write the trace " + path + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    file_.reset(file);
    return true;
}

void SerialTrace::Stop()
{
    std::lock_guard<std::mutex> lock(writing_);
    // Under the lock, so a line being written on another thread is finished before its stream
    // closes.
    file_.reset();
    mirror_ = nullptr;
    started_ = false;
}

void SerialTrace::SetClock(MicrosecondClock clock)
{
    // An empty function would throw when called, so it selects the steady clock instead.
    clock_ = clock ? std::move(clock) : MicrosecondClock(SteadyMicroseconds);
    // Readings of two clocks share no origin, so the next line sets a new start.
    started_ = false;
}

void SerialTrace::Sent(std::string_view port, std::string_view line)
{
    if (Active())
        Write(port, "->", line, nullptr);
}

void SerialTrace::Received(std::string_view port, std::string_view line, SerialReadEnd end)
{
    if (Active())
        Write(port, "<-", line, EndNote(end));
}

void SerialTrace::Opened(std::string_view port, std::string_view detail)
{
    if (Active())
        Write(port, "--", "opened " + std::string(detail), nullptr);
}

const char* SerialTrace::EndNote(SerialReadEnd end)
{
    switch (end) {
    case SerialReadEnd::Complete: return nullptr;
    case SerialReadEnd::Silence: return "(incomplete: silence)";
    // The limits in these notes are literal text and do not follow a changed limit.
    case SerialReadEnd::TooLong: return "(cut: 277 characters without a line end)";
    case SerialReadEnd::TooSlow: return "(cut: the rest did not follow within 0.5 s)";
    case SerialReadEnd::Interrupted: return "(incomplete: interrupted)";
    case SerialReadEnd::LineLost: return "(incomplete: the line hung up)";
    }
    // Reached only by a value outside the enumerators.
    return nullptr;
}

std::string SerialTrace::Escape(std::string_view text)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        // Where char is signed, a byte such as E9h would be negative and index outside Hex;
        // unsigned, it gives Hex[14] and Hex[9], "\xE9".
        auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '\r': escaped += "\\r"; break;
        case '\n': escaped += "\\n"; break;
        case '\t': escaped += "\\t"; break;
        // Doubled, so that a backslash followed by r in the data differs from an escaped carriage
        // return.
        case '\\': escaped += "\\\\"; break;
        default:
            if (byte >= 0x20 && byte <= 0x7E) {
                escaped += c;
            } else {
                escaped += "\\x";
                escaped += Hex[byte >> 4];
                escaped += Hex[byte & 15];
            }
        }
    }
    return escaped;
}

// Changes start_ and started_, so Write calls it with the lock held. The first line after a reset
// is itself the start and reads 0.
uint64_t SerialTrace::Elapsed()
{
    uint64_t now = clock_();
    if (!started_) {
        start_ = now;
        started_ = true;
    }
    // A clock set back below the start gives 0 instead of a huge unsigned difference.
    return now >= start_ ? now - start_ : 0;
}

void SerialTrace::Write(std::string_view port, const char* direction, std::string_view text, const char* note)
{
    // Taken before the clock is read, so stamps follow the order of the lines.
    std::lock_guard<std::mutex> lock(writing_);
    uint64_t micros = Elapsed();
    char stamp[48];
    // The fraction is padded to six digits: 1000050 becomes "1.000050".
    std::snprintf(stamp, sizeof stamp, "%llu.%06llu ", static_cast<unsigned long long>(micros / 1000000),
                  static_cast<unsigned long long>(micros % 1000000));
    std::string line = stamp + Escape(port) + " " + direction + " " + Escape(text);
    if (note)
        line += std::string(text.empty() ? "" : " ") + note;
    line += '\n';
    for (FILE* stream : {file_.get(), mirror_}) {
        if (!stream)
            continue;
        // Escape has turned any NUL in the port or text into "\x00", so c_str() does not cut the
        // line short.
        std::fputs(line.c_str(), stream);
        std::fflush(stream);
    }
}

SerialTrace& TheSerialTrace()
{
    static SerialTrace trace;
    return trace;
}
