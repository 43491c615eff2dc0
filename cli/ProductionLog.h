// The production log: one JSON object per chip, appended to a file as one line
// (JSON Lines), so a quality system can read it and a crash loses at most the
// chip being programmed. The fields are described in docs/production-log.md.
//
// Each line goes out with a single write() on a descriptor opened with O_APPEND,
// so lines of several threads or processes never mix; a mutex orders this
// object's own writers, and an flock on the file those of other processes, so
// that a line the disk could not take whole (a full disk) can be cut off again
// without touching another writer's line. A line left torn by a crash is
// closed by the line end the next line then starts with: every record after it
// stays valid on a line of its own.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// One operation on a chip ("erase", "write", "verify", ...) and how it ended.
struct LoggedOperation {
    std::string Name;
    std::string Result; // "ok", or what went wrong ("differences", "no answer", ...)
    double Seconds = 0;
};

// Everything the log knows about one chip.
struct ChipRecord {
    std::string Time; // ISO 8601 with the zone; empty: the time of writing
    std::string Port;
    std::string ChipType;
    std::string Signature; // as the programmer sent it ("1E52FF"), empty when none
    std::string ImageName;
    std::optional<uint32_t> ImageCrc32;
    std::optional<uint64_t> SerialNumber;
    std::string SerialText; // the serial number's bytes as written, in hex
    std::vector<LoggedOperation> Operations;
    std::optional<long> Differences;
    int ExitCode = 0;
};

class ProductionLog {
public:
    ProductionLog() = default;
    ~ProductionLog();
    ProductionLog(const ProductionLog&) = delete;
    ProductionLog& operator=(const ProductionLog&) = delete;

    // Opens (creates with mode 0644, or appends to) the file; false with the
    // reason in error. A link planted at the name is not followed, and what is
    // not a regular file (a named pipe, a device) is refused at once: the open
    // never waits for a reader.
    bool Open(const std::string& path, std::string& error);
    // Appends the record as one line; false (with the reason in error) when the
    // line could not be written whole, the file then cut back to the size it
    // had before.
    bool Append(const ChipRecord& record, std::string& error);

    // The record as one JSON object, without the line end.
    static std::string ToJson(const ChipRecord& record);
    // Text as a JSON string literal, quotes included: control characters and
    // invalid UTF-8 bytes escaped (an invalid byte b as \u00bb, so no byte is
    // lost), valid UTF-8 passed through.
    static std::string Quote(const std::string& text);
    // The current local time as 2024-05-01T14:03:59+0200.
    static std::string Now();

private:
    bool EndsInLineEnd(off_t size) const;
    bool WriteLine(const std::string& line, off_t sizeBefore, std::string& error);

    std::mutex mutex_;
    int fd_ = -1;
};
