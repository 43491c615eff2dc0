// A record of the traffic with the programmer, the first thing to attach to a
// report about a programmer that misbehaves: every line sent and received, one
// output line each, as
//
//   0.012345 COM2 -> OT5B\r\n
//   0.031250 COM2 <- IOVEL10
//   2.080000 COM2 <- IOV (incomplete: silence)
//   0.412000 ttyUSB0 <- UUUU...UUU (cut: 277 characters without a line end)
//
// with the seconds since the trace began (a monotonic clock), the port as the
// user named it (the lines of a gang's ports interleave), the
// direction, and the text with control characters, backslashes and bytes above
// 7Eh escaped. Received lines are shown without their line end, which the line
// layer takes off. Every line is flushed as it is written, so the trace is
// complete up to the moment a run ends, however it ends. The lines of links
// on several threads are written whole, one at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

// How a line read ended: with a line end, or without one for a reason.
enum class SerialReadEnd : uint8_t {
    Complete,
    Silence,     // nothing (more) came within the idle limit
    TooLong,     // SerialFloodLength characters without a line end
    TooSlow,     // the rest of the line did not follow its first byte in time
    Interrupted, // the program is stopping
    LineLost,    // the device hung up
};

class SerialTrace {
public:
    using MicrosecondClock = std::function<uint64_t()>;

    SerialTrace();

    // Starts writing into the file (created, or emptied). False, with the
    // reason, when it cannot be opened; the trace is then off for files.
    bool OpenFile(const std::string& path, std::string& error);
    // Also writes every trace line to `stream` (standard error for --verbose);
    // nullptr stops that.
    void MirrorTo(FILE* stream) { mirror_ = stream; }
    // Ends the trace: the file is closed, the mirror dropped.
    void Stop();
    bool Active() const { return file_ || mirror_; }

    // The hooks of the line layer.
    void Sent(std::string_view port, std::string_view line);
    void Received(std::string_view port, std::string_view line, SerialReadEnd end);
    // What the port's open found, between sent and received lines:
    //   0.000000 ttyUSB0 -- opened /dev/ttyUSB0: low latency on
    void Opened(std::string_view port, std::string_view detail);
    // What a received line's trace says after it ("(incomplete: silence)");
    // nullptr for a complete line.
    static const char* EndNote(SerialReadEnd end);

    // For tests: the clock the timestamps are taken from (the start is its
    // value when the file is opened or the mirror set, whichever is first).
    void SetClock(MicrosecondClock clock);

    // "\r", "\n", "\t", "\\", and "\xNN" for other bytes outside 20h-7Eh.
    static std::string Escape(std::string_view text);

private:
    void Write(std::string_view port, const char* direction, std::string_view text, const char* note);
    uint64_t Elapsed();

    struct FileCloser {
        void operator()(FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<FILE, FileCloser> file_;
    FILE* mirror_ = nullptr;
    MicrosecondClock clock_;
    bool started_ = false;
    uint64_t start_ = 0;
    std::mutex writing_;
};

// The program's one trace, off until it is opened.
SerialTrace& TheSerialTrace();
