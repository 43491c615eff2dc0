// The production log's JSON lines.
#include "cli/ProductionLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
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

} // namespace

ProductionLog::~ProductionLog()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool ProductionLog::Open(const std::string& path, std::string& error)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    // The new file is already open here, so a failed Open leaves an earlier log in use. The lock
    // keeps the descriptor from being closed under a running Append.
    std::lock_guard lock(mutex_);
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
    return true;
}

bool ProductionLog::Append(const ChipRecord& record, std::string& error)
{
    // The line is built before the lock is taken, so other writers wait only for the write itself.
    std::string line = ToJson(record) + "\n";
    std::lock_guard lock(mutex_);
    if (fd_ < 0) {
        error = "the log is not open";
        return false;
    }
    // One write: O_APPEND places it whole at the end. A regular file takes it at
    // once; a short write (a full disk) is reported, never completed later in
    // pieces that could land between another writer's lines.
    ssize_t n;
    // EINTR with -1 means that nothing was written, so repeating cannot double a line.
    do
        n = ::write(fd_, line.data(), line.size());
    while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(line.size())) {
        error = std::string("cannot write the log: ") + (n < 0 ? std::strerror(errno) : "short write");
        return false;
    }
    return true;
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
    // The 0 only fills the buffer when there is no checksum; the next line then writes null. A
    // real checksum of zero is logged as "00000000", because presence is tested and not the value.
    // The same holds for serial number 0.
    std::snprintf(crc, sizeof crc, "%08X", record.ImageCrc32.value_or(0));
    Field(json, "image_crc32", record.ImageCrc32 ? Quote(crc) : "null");
    Field(json, "serial", record.SerialNumber ? std::to_string(*record.SerialNumber) : "null");
    Field(json, "serial_bytes", record.SerialNumber ? Quote(record.SerialText) : "null");
    std::string operations = "[";
    for (const LoggedOperation& operation : record.Operations) {
        // As in Field, a length of 1 means nothing is in the list yet; without operations the
        // result is [].
        if (operations.size() > 1)
            operations += ',';
        operations += "{\"name\":" + Quote(operation.Name) + ",\"result\":" + Quote(operation.Result)
            + ",\"seconds\":" + Number(operation.Seconds) + "}";
    }
    Field(json, "operations", operations + "]");
    Field(json, "differences", record.Differences ? std::to_string(*record.Differences) : "null");
    Field(json, "exit_code", std::to_string(record.ExitCode));
    return json + "}";
}
