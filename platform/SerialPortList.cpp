// Finding the serial devices.
#include "platform/SerialPortList.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

// Natural order: the digits of a name compare as numbers.
bool NaturalLess(const std::string& a, const std::string& b)
{
    // Walks both names in step: runs of digits compare by value, everything else byte by byte. For
    // ttyS2 and ttyS10 the first four characters match, then 2 < 10 puts ttyS2 first.
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
            size_t ei = i, ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei])))
                ++ei;
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej])))
                ++ej;
            // Nine digits at most go to stoul, so the value fits even a 32-bit unsigned long and
            // cannot throw out_of_range.
            unsigned long na = std::stoul(a.substr(i, std::min<size_t>(ei - i, 9)));
            unsigned long nb = std::stoul(b.substr(j, std::min<size_t>(ej - j, 9)));
            if (na != nb)
                return na < nb;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    // At least one name is used up here; the one with less left sorts first, as ttyS before ttyS0.
    return a.size() - i < b.size() - j;
}

// Empty when the file cannot be opened or read, which IsHardware counts as no UART.
std::string FirstLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

} // namespace

SerialPortList::SerialPortList(std::string ttyClass, std::string byId, std::string devices)
    : ttyClass_(std::move(ttyClass)), byId_(std::move(byId)), devices_(std::move(devices))
{
}

// Virtual terminals and pseudo-terminals have no device behind them. The kernel
// keeps ttyS0-31 whether a UART is there or not; its type 0 says there is none.
bool SerialPortList::IsHardware(const std::string& name) const
{
    std::error_code error;
    fs::path entry = fs::path(ttyClass_) / name;
    // With the error_code overload a failed lookup gives false instead of throwing.
    if (!fs::exists(entry / "device", error))
        return false;
    if (name.rfind("ttyS", 0) == 0) {
        std::string type = FirstLine(entry / "type");
        return !type.empty() && type != "0";
    }
    return true;
}

std::vector<SerialPortEntry> SerialPortList::Find() const
{
    std::error_code error;
    std::map<std::string, std::vector<std::string>> byIdOf; // device name -> by-id links
    // A missing folder sets error and ends the loop at once, so the ports are still listed, just
    // without links.
    for (fs::directory_iterator it(byId_, error), end; !error && it != end; it.increment(error)) {
        std::error_code linkError;
        fs::path target = fs::read_symlink(it->path(), linkError);
        // Only the last part of the target is the key: ../../ttyUSB0 is filed under ttyUSB0, the
        // name the class folder uses.
        if (!linkError)
            byIdOf[target.filename().string()].push_back(it->path().string());
    }
    std::vector<std::string> names;
    error.clear();
    for (fs::directory_iterator it(ttyClass_, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        if (IsHardware(name))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), NaturalLess);
    std::vector<SerialPortEntry> entries;
    for (const std::string& name : names) {
        // A device without links gets an empty list from operator[].
        SerialPortEntry entry{(fs::path(devices_) / name).string(), byIdOf[name]};
        // Directory order is unspecified; sorting keeps the result repeatable.
        std::sort(entry.ById.begin(), entry.ById.end());
        entries.push_back(std::move(entry));
    }
    return entries;
}
