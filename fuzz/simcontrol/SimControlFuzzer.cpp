// Fuzzes the simulator's control channel (tools/sim/ControlFifo.h,
// tools/sim/SimControl.h): the input is what a test or a bench operator writes
// into the control pipe, in two writes (its halves), the lines that have arrived
// taken after each. Against a plain reading of the channel and the commands,
// written out here:
//  - the lines taken are the input split at CR and LF, empty ones left out,
//    each once its line end has come (the rest waits for the next write), at
//    most 4096 characters of each;
//  - a line of no words (words are separated by white space) or whose first
//    word starts with "#" is nothing to do; "remove" empties the socket;
//    "insert NAME" puts in a chip of the type NAME (any case) holding the
//    start-up contents, "insert NAME blank" a blank one, "insert NAME image
//    FILE" one holding FILE's first bytes (the rest FFh); anything else, an
//    unknown NAME and a FILE that cannot be read are refused;
//  - a refused line says why and changes nothing; a line done says nothing and
//    leaves the socket as it said.
// The FILE names that can be read are a few files (and a directory) in a
// directory of the target's own, the working directory while a pass runs; names
// with a "/" are not written into the pipe (a path could name a device that
// never ends, or a pipe), neither is any line of them, the pipe itself lies
// elsewhere. All of it in memory, removed at exit.
#include "fuzz/Oracle.h"
#include "platform/ScratchDirectory.h"
#include "tools/sim/ControlFifo.h"
#include "tools/sim/ProgrammerSim.h"
#include "tools/sim/SimControl.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void Expect(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr size_t LongestLine = 4096;

std::vector<uint8_t> Pattern(size_t size, int seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + static_cast<size_t>(seed));
    return bytes;
}

// The files a FILE word may name, by name, with their contents; a name not
// here cannot be read (a directory among them: "dir", ".", "..").
const std::map<std::string, std::vector<uint8_t>>& Files()
{
    static const std::map<std::string, std::vector<uint8_t>> files = {
        {"img", Pattern(300, 1)},  // shorter than any chip
        {"big", Pattern(9000, 2)}, // longer than the largest
        {"empty", {}},
        {"IMG.BIN", Pattern(2048, 3)}, // exactly the 2051's size
    };
    return files;
}

// The files and the pipe, each in a directory of its own, for the whole run;
// removed at exit.
struct Channel {
    ScratchDirectory Files{"vel52-fuzz-sim-files", ScratchDirectory::Place::Memory};
    ScratchDirectory Pipe{"vel52-fuzz-sim-pipe", ScratchDirectory::Place::Memory};
    ControlFifo Fifo;
    int Writer = -1;
    ~Channel()
    {
        if (Writer >= 0)
            ::close(Writer);
    }
};

Channel& TheChannel()
{
    static Channel channel;
    static const bool ready = [] {
        Expect(::mkdir(channel.Files.File("dir").c_str(), 0700) == 0);
        for (const auto& [name, bytes] : Files()) {
            std::FILE* f = std::fopen(channel.Files.File(name).c_str(), "wb");
            Expect(f && (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size()) &&
                   std::fclose(f) == 0);
        }
        std::string error;
        Expect(channel.Fifo.Create(channel.Pipe.File("control"), error));
        channel.Writer = ::open(channel.Pipe.File("control").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        Expect(channel.Writer >= 0);
        return true;
    }();
    (void)ready;
    return channel;
}

void WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        Expect(n > 0);
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

// --- the reference ----------------------------------------------------------------------

// Splits what arrived into the lines that ended; `partial` carries the rest.
FUZZ_ORACLE std::vector<std::string> ReferenceLines(std::string_view bytes, std::string& partial)
{
    std::vector<std::string> lines;
    for (char c : bytes) {
        if (c == '\r' || c == '\n') {
            if (!partial.empty())
                lines.push_back(partial);
            partial.clear();
        } else if (partial.size() < LongestLine) {
            partial += c;
        }
    }
    return lines;
}

FUZZ_ORACLE bool White(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

FUZZ_ORACLE std::vector<std::string> ReferenceWords(const std::string& line)
{
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && White(line[at]))
            ++at;
        const size_t start = at;
        while (at < line.size() && !White(line[at]))
            ++at;
        if (at > start)
            words.push_back(line.substr(start, at - start));
    }
    return words;
}

FUZZ_ORACLE const SimChipType* ReferenceChip(const std::string& name)
{
    for (const SimChipType& chip : SimChips()) {
        const std::string_view known = chip.Name;
        bool same = known.size() == name.size();
        for (size_t i = 0; same && i < name.size(); ++i) {
            char a = name[i], b = known[i];
            if (a >= 'a' && a <= 'z')
                a = static_cast<char>(a - 'a' + 'A');
            same = a == b;
        }
        if (same)
            return &chip;
    }
    return nullptr;
}

// What the socket holds, as the reference follows it.
struct Socket {
    bool Present;
    std::string Chip;
    std::vector<uint8_t> Memory;
    int LockLevel;
};

FUZZ_ORACLE bool Holds(const ProgrammerSim& sim, const Socket& socket)
{
    return sim.ChipPresent() == socket.Present && sim.Chip().Name == socket.Chip && sim.Memory() == socket.Memory &&
           sim.LockLevel() == socket.LockLevel;
}

// Applies the line to the socket; false (the socket as it was) when the line
// is refused.
FUZZ_ORACLE bool ReferenceApply(const std::string& line, Socket& socket, const std::vector<uint8_t>& startContents)
{
    const std::vector<std::string> words = ReferenceWords(line);
    if (words.empty() || words[0][0] == '#')
        return true;
    if (words.size() == 1 && words[0] == "remove") {
        socket.Present = false;
        return true;
    }
    if (words[0] != "insert" || words.size() < 2)
        return false;
    const SimChipType* chip = ReferenceChip(words[1]);
    if (!chip)
        return false;
    const std::vector<uint8_t>* contents = nullptr;
    static const std::vector<uint8_t> blank;
    if (words.size() == 2) {
        contents = &startContents;
    } else if (words.size() == 3 && words[2] == "blank") {
        contents = &blank;
    } else if (words.size() == 4 && words[2] == "image") {
        const auto file = Files().find(words[3]);
        if (file == Files().end())
            return false; // no such file, or a directory
        contents = &file->second;
    } else {
        return false;
    }
    // The chip's size of them, the rest FFh; its lock bits clear.
    socket.Present = true;
    socket.Chip = chip->Name;
    socket.Memory.assign(static_cast<size_t>(chip->Size), 0xFF);
    std::copy_n(contents->begin(), std::min(contents->size(), socket.Memory.size()), socket.Memory.begin());
    socket.LockLevel = 0;
    return true;
}

// Lines with a FILE of a path are not written: the input is written up to the
// line that holds the first such word, the rest dropped.
FUZZ_ORACLE std::string_view Writable(std::string_view input)
{
    size_t lineStart = 0;
    for (size_t i = 0; i <= input.size(); ++i) {
        if (i < input.size() && input[i] != '\r' && input[i] != '\n')
            continue;
        const std::string line(input.substr(lineStart, i - lineStart));
        if (line.find('/') != std::string::npos) {
            const std::vector<std::string> words = ReferenceWords(line.substr(0, LongestLine));
            if (words.size() >= 4 && words[3].find('/') != std::string::npos)
                return input.substr(0, lineStart);
        }
        lineStart = i + 1;
    }
    return input;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 32768)
        return 0; // what the pipe holds without a reader taking from it
    Channel& channel = TheChannel();
    static const ProgrammerSim pristine(*FindSimChip("AT89C51"));
    static const std::vector<uint8_t> startContents = Pattern(100, 5);
    static ProgrammerSim sim = pristine;
    sim = pristine; // its memory's room is kept
    SimControl control(sim, startContents);
    static Socket socket{true, {}, {}, 0};
    socket.Present = pristine.ChipPresent();
    socket.Chip = pristine.Chip().Name;
    socket.Memory = pristine.Memory();
    socket.LockLevel = pristine.LockLevel();

    const std::string_view input = Writable(std::string_view(reinterpret_cast<const char*>(data), size));
    // FILE words name the files there (only an input with "image" in it can
    // name one: the others save themselves the change of directory).
    std::optional<ScratchDirectory::Inside> here;
    if (input.find("image") != std::string_view::npos) {
        here.emplace(channel.Files);
        Expect(here->Entered());
    }
    std::string partial;
    const size_t middle = input.size() / 2;
    for (std::string_view piece : {input.substr(0, middle), input.substr(middle)}) {
        WriteAll(channel.Writer, piece);
        const std::vector<std::string> lines = channel.Fifo.ReadLines();
        Expect(lines == ReferenceLines(piece, partial));
        for (const std::string& line : lines) {
            const bool done = ReferenceApply(line, socket, startContents);
            const std::string refused = control.Apply(line);
            Expect(refused.empty() == done);
            Expect(Holds(sim, socket));
        }
    }
    // The line left without its end is ended, and taken, so that the next input
    // starts afresh.
    if (!partial.empty()) {
        WriteAll(channel.Writer, "\n");
        Expect(channel.Fifo.ReadLines() == ReferenceLines("\n", partial));
    }
    return 0;
}
