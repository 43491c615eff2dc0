// Reading and writing the user's choice of serial devices.
#include "link/PortSettings.h"

#include "platform/AtomicFile.h"
#include "platform/Directory.h"
#include "platform/TextCase.h"
#include "platform/UserFolders.h"
#include "platform/WholeFile.h"

#include <filesystem>

namespace {

constexpr const char* SimulatorDevice = "sim";

// What a new file starts with, so that whoever opens it knows where it comes from.
constexpr const char* NewFileHeader =
    "# The serial device of each COM port of VEL52, as chosen in Settings > Serial line > Device.\n"
    "# VEL52_COM1 and VEL52_COM2 in the environment win over these lines.\n";

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The port a key names (COM1 -> 1), 0 for any other key.
int PortOfKey(const std::string& key)
{
    const std::string name = UpperCase(key);
    for (int port = 1; port <= PortSettings::PortCount; ++port)
        if (name == "COM" + std::to_string(port))
            return port;
    return 0;
}

bool ValidPort(int port)
{
    return port >= 1 && port <= PortSettings::PortCount;
}

// The lines of a text: LF or CR LF ends one; a last line without an end counts.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// Why the file cannot be taken, for Error().
std::string ReadProblem(WholeFileStatus status)
{
    switch (status) {
    case WholeFileStatus::NotRegular: return "not a file";
    case WholeFileStatus::TooLarge: return "larger than " + std::to_string(PortSettings::MaxFileSize / 1024) + " KB";
    default: return "cannot be read";
    }
}

} // namespace

std::string PortSettings::UserFile()
{
    const std::string base = UserConfigHome();
    return base.empty() ? std::string() : base + "/vel52/ports.conf";
}

PortSettings::PortSettings(std::string path) : path_(std::move(path)) {}

bool PortSettings::IsDevice(const std::string& device)
{
    if (device == SimulatorDevice)
        return true;
    if (device.empty() || device[0] != '/')
        return false;
    for (char c : device)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

bool PortSettings::Load()
{
    Parse({});
    readable_ = true;
    error_.clear();
    std::error_code missing;
    if (path_.empty() || !std::filesystem::exists(path_, missing))
        return true;
    std::string text;
    WholeFileRead how;
    how.MaxBytes = MaxFileSize;
    const WholeFileStatus status = ReadWholeFile(path_, how, text);
    if (status != WholeFileStatus::Read) {
        readable_ = false;
        error_ = ReadProblem(status);
        return false;
    }
    Parse(text);
    return true;
}

void PortSettings::Parse(const std::string& text)
{
    lines_.clear();
    devices_ = {};
    for (std::vector<size_t>& lines : portLines_)
        lines.clear();
    ignored_.clear();
    for (const std::string& line : SplitLines(text))
        TakeLine(line);
}

// One line of the file, which lines_ keeps as it stands.
void PortSettings::TakeLine(const std::string& line)
{
    const size_t index = lines_.size();
    lines_.push_back(line);
    const std::string text = Trimmed(line);
    if (text.empty() || text[0] == '#')
        return;
    const size_t equals = text.find('=');
    const int port = equals == std::string::npos ? 0 : PortOfKey(Trimmed(text.substr(0, equals)));
    const std::string device = port ? Trimmed(text.substr(equals + 1)) : std::string();
    if (!port || !IsDevice(device)) {
        ignored_.push_back({static_cast<int>(index) + 1, line});
        return;
    }
    devices_[port - 1] = device;
    portLines_[port - 1].push_back(index);
}

std::string PortSettings::Device(int port) const
{
    return ValidPort(port) ? devices_[port - 1] : std::string();
}

void PortSettings::SetDevice(int port, const std::string& device)
{
    if (ValidPort(port) && (device.empty() || IsDevice(device)))
        devices_[port - 1] = device;
}

// The file's lines with each port's last line replaced by its choice (appended
// when it had none, dropped when it has none now) and its earlier lines, which had
// no effect, dropped; the other lines as they were.
std::string PortSettings::Text() const
{
    std::vector<std::string> lines = lines_;
    std::vector<bool> dropped(lines.size(), false);
    std::string appended;
    for (int port = 1; port <= PortCount; ++port) {
        const std::string& device = devices_[port - 1];
        const std::vector<size_t>& own = portLines_[port - 1];
        const std::string entry = "COM" + std::to_string(port) + "=" + device;
        for (size_t line : own)
            dropped[line] = true;
        if (!own.empty() && !device.empty()) {
            lines[own.back()] = entry;
            dropped[own.back()] = false;
        } else if (!device.empty()) {
            appended += entry + "\n";
        }
    }
    std::string text = lines_.empty() ? NewFileHeader : "";
    for (size_t i = 0; i < lines.size(); ++i)
        if (!dropped[i])
            text += lines[i] + "\n";
    return text + appended;
}

bool PortSettings::Save()
{
    error_.clear();
    if (path_.empty()) {
        error_ = "no home folder to keep it in";
        return false;
    }
    if (!readable_) {
        error_ = "cannot be read: left as it is";
        return false;
    }
    std::string folderError;
    if (!MakeFolders(DirectoryOf(path_), folderError)) {
        error_ = "its folder: " + folderError;
        return false;
    }
    const std::string text = Text();
    AtomicFile file(path_);
    if (!file.Open() || !file.Write(text) || !file.Commit()) {
        error_ = file.Error();
        return false;
    }
    // What was written is what the file holds now: the next save starts from it.
    Parse(text);
    return true;
}
