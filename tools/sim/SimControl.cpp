// The simulator's control commands.
#include "tools/sim/SimControl.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// Carries out the control lines that change the simulated socket. Apply splits a line at white
// space, handles removal itself and passes an insertion to Insert, which settles the chip type and
// its contents before it touches the simulator. A new check belongs before the InsertChip call, or
// a refused command would already have changed the chip.
std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The file's bytes, at most limit of them; false when it cannot be read.
bool ReadContents(const std::string& path, size_t limit, std::vector<uint8_t>& contents)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // Filled with FFh first, so a file shorter than the chip leaves the rest blank. Such a short
    // read sets the stream's fail and end flags but not bad, which is why bad() alone decides.
    contents.assign(limit, 0xFF);
    in.read(reinterpret_cast<char*>(contents.data()), static_cast<std::streamsize>(limit));
    return !in.bad();
}

} // namespace

std::string SimControl::Apply(const std::string& line)
{
    std::vector<std::string> words = Words(line);
    if (words.empty() || words[0][0] == '#')
        return {};
    if (words[0] == "remove" && words.size() == 1) {
        sim_.RemoveChip();
        return {};
    }
    if (words[0] == "insert")
        return Insert(words);
    return "unknown control command (remove, insert NAME [blank | image FILE])";
}

std::string SimControl::Insert(const std::vector<std::string>& words)
{
    if (words.size() < 2)
        return "insert needs a chip type";
    const SimChipType* chip = FindSimChip(words[1]);
    if (!chip)
        return "unknown chip " + words[1];
    std::vector<uint8_t> contents;
    if (words.size() == 2) {
        // Copied, not moved, so a later plain insert finds the same contents again.
        contents = startContents_;
    } else if (words.size() == 3 && words[2] == "blank") {
        contents.clear();
    } else if (words.size() == 4 && words[2] == "image") {
        if (words[3].find('\0') != std::string::npos)
            return "cannot read a file whose name holds a NUL byte";
        if (!ReadContents(words[3], static_cast<size_t>(chip->Size), contents))
            return "cannot read " + words[3] + ": " + std::strerror(errno);
    } else {
        return "insert takes NAME, NAME blank or NAME image FILE";
    }
    sim_.InsertChip(*chip, std::move(contents));
    return {};
}
