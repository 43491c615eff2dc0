// helpconv: turns the help text (UTF-8, resources/help/VEL52.HLP.txt) into the help
// file the program shows: bytes in the Kamenický code page, lines ended by CR LF.
//
//   helpconv [--width N] SOURCE.txt OUTPUT.HLP
//
// The text must fit the help window: every line at most N characters (68 by
// default: the columns the help window shows), no tabs or other control
// characters, only characters the code page has. Any fault names its lines and
// fails, and the old output is left as it was (the file is replaced by rename).
#include "platform/Kamenicky.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr size_t DefaultWidth = 68;
constexpr size_t ViewerLineStore = 255; // longer lines would be cut by the viewer

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        while (!line.empty() && line.back() == ' ')
            line.pop_back(); // trailing blanks only cost room
        lines.push_back(line);
    }
    return lines;
}

// Converts one line; false (with the reason) when it does not belong in the file.
bool ConvertLine(const std::string& utf8, size_t width, std::string& out, std::string& why)
{
    if (!Utf8ToKamenicky(utf8, out)) {
        why = "a character the code page does not have";
        return false;
    }
    for (unsigned char c : out) {
        if (c < 0x20 || c == 0x7F) {
            // Arrows and the like share their bytes with control codes (1Ah is
            // also end-of-file to a text reader), so they cannot stand in the text.
            why = c == '\t' ? "a tab (use spaces)" : "a control code, or a glyph that shares its byte";
            return false;
        }
    }
    const size_t limit = width < ViewerLineStore ? width : ViewerLineStore;
    if (out.size() > limit) {
        why = std::to_string(out.size()) + " characters, more than " + std::to_string(limit);
        return false;
    }
    return true;
}

bool WriteReplacing(const std::string& path, const std::string& data)
{
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    size_t width = DefaultWidth;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--width" && i + 1 < argc)
            width = std::stoul(argv[++i]);
        else
            files.push_back(arg);
    }
    if (files.size() != 2 || width == 0) {
        std::cerr << "usage: helpconv [--width N] SOURCE.txt OUTPUT.HLP\n";
        return 2;
    }
    std::ifstream in(files[0], std::ios::binary);
    if (!in) {
        std::cerr << "helpconv: " << files[0] << ": cannot be read\n";
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    std::string output;
    int faults = 0;
    const std::vector<std::string> lines = SplitLines(text);
    for (size_t n = 0; n < lines.size(); ++n) {
        std::string converted, why;
        if (!ConvertLine(lines[n], width, converted, why)) {
            std::cerr << files[0] << ":" << n + 1 << ": " << why << "\n";
            ++faults;
        }
        output += converted + "\r\n";
    }
    if (faults > 0) {
        std::cerr << "helpconv: " << faults << " line(s) to mend; " << files[1] << " not written\n";
        return 1;
    }
    if (!WriteReplacing(files[1], output)) {
        std::cerr << "helpconv: " << files[1] << ": cannot be written\n";
        return 1;
    }
    return 0;
}
