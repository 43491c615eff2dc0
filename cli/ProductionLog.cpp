// The production log's JSON lines.
#include "cli/ProductionLog.h"

#include "cli/FileKind.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The length of the valid UTF-8 sequence at text[at], or 0 (overlong forms,
// surrogates and values past U+10FFFF are not valid).
size_t Utf8Length(const std::string& text, size_t at)
{
    // Positions past the end read as 0, which is no continuation byte, so a sequence cut off at
    // the end of the text fails without a length check of its own.
    auto byte = [&](size_t i) { return i < text.size() ? static_cast<uint8_t>(text[i]) : 0; };
    uint8_t lead = byte(at);
    auto continuation = [&](size_t i) { return (byte(i) & 0xC0) == 0x80; };
    // Leads C0 and C1 could only encode values below 0x80, which fit one byte, so two-byte
    // sequences start at C2.
    if (lead >= 0xC2 && lead <= 0xDF)
        return continuation(at + 1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        uint8_t second = byte(at + 1);
        // After E0 a second byte below A0 would encode a value under U+0800, an overlong form;
        // after ED one above 9F would fall in the surrogates from U+D800.
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F))
            return 0;
        return continuation(at + 1) && continuation(at + 2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        uint8_t second = byte(at + 1);
        // After F0 a second byte below 90 stays under U+10000, and after F4 one above 8F passes
        // U+10FFFF.
        if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
            return 0;
        return continuation(at + 1) && continuation(at + 2) && continuation(at + 3) ? 4 : 0;
    }
    return 0;
}

std::string Escaped(uint8_t byte)
{
    char text[8];
    std::snprintf(text, sizeof text, "\\u%04x", byte);
    return text;
}

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// Appends ,"name":value.
void Field(std::string& json, const char* name, const std::string& value)
{
    // A length of 1 means just the opening brace, so the first field gets no comma.
    if (json.size() > 1)
        json += ',';
    json += '"';
    json += name;
    json += "\":";
    // The value goes in as finished JSON: callers pass strings through Quote first, while numbers,
    // null and arrays go in bare.
    json += value;
}

// The log file held against other processes' appends for one line: its size,
// the line and, after a short write, the cut back belong together.
class AppendLock {
public:
    explicit AppendLock(int fd) : fd_(fd)
    {
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~AppendLock() { ::flock(fd_, LOCK_UN); }
    AppendLock(const AppendLock&) = delete;
    AppendLock& operator=(const AppendLock&) = delete;

private:
    int fd_;
};

} // namespace

ProductionLog::~ProductionLog()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// Read as well as written: the last byte tells whether a crash left a line
// torn. O_NONBLOCK keeps a named pipe from holding the open until a reader
// comes (it changes nothing for a regular file), so fstat can refuse it.
bool ProductionLog::Open(const std::string& path, std::string& error)
{
    int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    std::string refusal = ::fstat(fd, &info) != 0 ? std::string("cannot look at it: ") + std::strerror(errno)
                                                  : NotRegularFile(info.st_mode);
    if (!refusal.empty()) {
        ::close(fd);
        error = refusal;
        return false;
    }
    std::lock_guard lock(mutex_);
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
    return true;
}

bool ProductionLog::Append(const ChipRecord& record, std::string& error)
{
    std::string line = ToJson(record) + "\n";
    std::lock_guard lock(mutex_);
    if (fd_ < 0) {
        error = "the log is not open";
        return false;
    }
    AppendLock hold(fd_);
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        error = std::string("cannot write the log: ") + std::strerror(errno);
        return false;
    }
    if (!EndsInLineEnd(info.st_size))
        line.insert(line.begin(), '\n');
    return WriteLine(line, info.st_size, error);
}

// An empty file, or one whose last byte cannot be read, needs no line end in
// front: a blank line would trouble readers that parse every line.
bool ProductionLog::EndsInLineEnd(off_t size) const
{
    char last = '\n';
    return size == 0 || ::pread(fd_, &last, 1, size - 1) != 1 || last == '\n';
}

// One write: O_APPEND places it whole at the end. A regular file takes it at
// once; a short write (a full disk, the file size limit) is cut off again
// rather than completed, so no half line is left for the next one to be glued
// to.
bool ProductionLog::WriteLine(const std::string& line, off_t sizeBefore, std::string& error)
{
    ssize_t n;
    do
        n = ::write(fd_, line.data(), line.size());
    while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(line.size()))
        return true;
    error = "cannot write the log: " + (n < 0 ? std::string(std::strerror(errno))
                                              : "the file took only " + std::to_string(n) + " of the line's " +
                                                    std::to_string(line.size()) + " bytes (is the disk full?)");
    if (::ftruncate(fd_, sizeBefore) != 0)
        error += std::string("; what went in could not be cut off again (") + std::strerror(errno) +
                 "): the next line starts on a line of its own";
    return false;
}

std::string ProductionLog::Quote(const std::string& text)
{
    std::string json = "\"";
    // The loop has no step of its own because a valid multi-byte sequence advances by its whole
    // length.
    for (size_t i = 0; i < text.size();) {
        uint8_t c = static_cast<uint8_t>(text[i]);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += static_cast<char>(c);
        } else if (c == '\n') {
            json += "\\n";
        } else if (c == '\r') {
            json += "\\r";
        } else if (c == '\t') {
            json += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            json += Escaped(c);
        } else if (c >= 0x80) {
            size_t length = Utf8Length(text, i);
            if (length == 0) {
                json += Escaped(c); // the byte's value as a code point: nothing is lost
                ++i;
                continue;
            }
            json.append(text, i, length);
            i += length;
            continue;
        } else {
            json += static_cast<char>(c);
        }
        ++i;
    }
    return json + "\"";
}

std::string ProductionLog::Now()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's buffer; localtime's shared one could be overwritten by
    // another port's thread.
    localtime_r(&now, &local);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    return text;
}

std::string ProductionLog::ToJson(const ChipRecord& record)
{
    std::string json = "{";
    Field(json, "time", Quote(record.Time.empty() ? Now() : record.Time));
    Field(json, "port", Quote(record.Port));
    Field(json, "chip", Quote(record.ChipType));
    Field(json, "signature", Quote(record.Signature));
    Field(json, "image", Quote(record.ImageName));
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08X", record.ImageCrc32.value_or(0));
    Field(json, "image_crc32", record.ImageCrc32 ? Quote(crc) : "null");
    Field(json, "serial", record.SerialNumber ? std::to_string(*record.SerialNumber) : "null");
    Field(json, "serial_bytes", record.SerialNumber ? Quote(record.SerialText) : "null");
    std::string operations = "[";
    for (const LoggedOperation& operation : record.Operations) {
        if (operations.size() > 1)
            operations += ',';
        operations += "{\"name\":" + Quote(operation.Name) + ",\"result\":" + Quote(operation.Result) +
                      ",\"seconds\":" + Number(operation.Seconds) + "}";
    }
    Field(json, "operations", operations + "]");
    Field(json, "differences", record.Differences ? std::to_string(*record.Differences) : "null");
    Field(json, "exit_code", std::to_string(record.ExitCode));
    return json + "}";
}
