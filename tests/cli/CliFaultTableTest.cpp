// Faults on the line x operations: vel52-cli against the simulator on a
// pseudo-terminal, with silence, a dropped byte, a flipped bit, a reply cut short,
// a reply damaged (sum kept or made to fit), a hang-up and a flood of bytes without
// a line end, each at the first command, in the middle of the operation and at its
// last exchange. Whatever happens, every run ends within a bound, never exits 0 with
// a wrong result or file, exits with a documented code and says why, and leaves no
// temporary file, no process and no lock behind. The cells run side by side.
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

namespace fs = std::filesystem;

const std::string CliPath = VEL52_BINARY_DIR "/vel52-cli";
const std::string SimPath = VEL52_BINARY_DIR "/vel52-sim";
constexpr int ChipSize = 1024; // an AT89C1051: 16 blocks keep every cell short
constexpr int RunBoundMs = 20000;

// What the programmer answers, per command, with its line end: the lengths tell
// where a byte fault falls.
constexpr int Ot = 9, Os = 10, Or = 140, Ow = 8, Oz = 4, Ol = 4;

std::vector<int> Blocks(int length)
{
    return std::vector<int>(ChipSize / 64, length);
}

std::vector<int> Join(std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> all;
    for (const std::vector<int>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

enum class Result { ReadFile, ChipMatches, ChipWritten, ChipBlank, None };

struct Operation {
    const char* Name;
    std::vector<std::string> Arguments;
    bool ChipHoldsImage;      // the simulator starts with the image, else blank
    std::vector<int> Replies; // reply lengths in order
    Result Check;
};

const std::vector<Operation>& Operations()
{
    static const std::vector<Operation> operations = {
        {"read", {"-r", "out.bin"}, true, Join({{Ot, Os}, Blocks(Or), {Ot}}), Result::ReadFile},
        {"program",
         {"-w", "image.bin"},
         false,
         Join({{Ot, Os, Oz}, {Ot, Os}, Blocks(Ow), {Ot}, {Ot, Os}, Blocks(Or), {Ot}}),
         Result::ChipMatches},
        // Without a verify only the acknowledgements tell that the chip took the image.
        {"program-unverified",
         {"-w", "image.bin", "--no-verify"},
         false,
         Join({{Ot, Os, Oz}, {Ot, Os}, Blocks(Ow), {Ot}}),
         Result::ChipWritten},
        {"verify", {"-v", "image.bin"}, true, Join({{Ot, Os}, Blocks(Or), {Ot}}), Result::ChipMatches},
        {"blank", {"-b"}, false, Join({{Ot, Os}, Blocks(Or), {Ot}}), Result::ChipBlank},
        {"erase", {"-e"}, true, {Ot, Os, Oz}, Result::None},
        {"lock",
         {"-v", "image.bin", "--lock", "all"},
         true,
         Join({{Ot, Os}, Blocks(Or), {Ot}, {Ot, Os, Ol, Ol}}),
         Result::None},
    };
    return operations;
}

enum class Where { First, Middle, Last };
const char* Name(Where where)
{
    return where == Where::First ? "first" : where == Where::Middle ? "middle" : "last";
}

// The command (1-based) a fault hits, and the byte (1-based, over every reply) in
// its reply: the middle of it.
int CommandAt(const Operation& op, Where where)
{
    int count = static_cast<int>(op.Replies.size());
    return where == Where::First ? 1 : where == Where::Middle ? (count + 1) / 2 : count;
}
long ByteAt(const Operation& op, Where where)
{
    int command = CommandAt(op, where);
    long before = 0;
    for (int i = 0; i + 1 < command; ++i)
        before += op.Replies[static_cast<size_t>(i)];
    return before + op.Replies[static_cast<size_t>(command - 1)] / 2;
}

struct Fault {
    const char* Name;
    std::string (*Option)(const Operation&, Where);
};

const std::vector<Fault>& Faults()
{
    static const std::vector<Fault> faults = {
        {"silence",
         [](const Operation& op, Where w) { return "--silent-after " + std::to_string(CommandAt(op, w) - 1); }},
        {"drop", [](const Operation& op, Where w) { return "--drop-byte " + std::to_string(ByteAt(op, w)); }},
        {"flip", [](const Operation& op, Where w) { return "--flip-byte " + std::to_string(ByteAt(op, w)); }},
        {"short", [](const Operation& op, Where w) { return "--short-reply " + std::to_string(CommandAt(op, w)); }},
        {"damage", [](const Operation& op, Where w) { return "--damage-reply " + std::to_string(CommandAt(op, w)); }},
        {"damage-resum",
         [](const Operation& op, Where w) { return "--damage-reply-resum " + std::to_string(CommandAt(op, w)); }},
        {"disconnect",
         [](const Operation& op, Where w) { return "--disconnect-after-bytes " + std::to_string(ByteAt(op, w)); }},
        {"flood", [](const Operation& op, Where w) { return "--flood-after " + std::to_string(CommandAt(op, w) - 1); }},
    };
    return faults;
}

std::string Image()
{
    std::string bytes(ChipSize, '\0');
    for (int i = 0; i < ChipSize; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<char>(i * 7 + 3);
    return bytes;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One run of the table: its directory, the process, and what it left.
struct Cell {
    std::string Name;
    const Operation* Op = nullptr;
    std::string SimOption;
    fs::path Dir;
    testsupport::ChildProcess Run;
    int Status = -1;
    long Ms = 0;

    void Start(const fs::path& root)
    {
        Dir = root / Name;
        fs::create_directories(Dir / "tmp");
        fs::create_directories(Dir / "lock");
        std::ofstream(Dir / "image.bin", std::ios::binary) << Image();
        std::vector<std::string> words{CliPath, "-c", "AT89C1051", "-P", "sim", "-q"};
        words.insert(words.end(), Op->Arguments.begin(), Op->Arguments.end());
        std::string sim = "--fast --chip AT89C1051 --log " + (Dir / "sim.log").string() + " " + SimOption;
        if (Op->ChipHoldsImage)
            sim += " --image " + (Dir / "image.bin").string();
        const std::vector<std::string> variables =
            testsupport::EnvironmentWith({{"VEL52_SIM", SimPath},
                                          {"VEL52_SIM_ARGS", sim},
                                          {"TEMP", (Dir / "tmp").string()},
                                          {"TMPDIR", (Dir / "tmp").string()},
                                          {"VEL52_LOCK_DIR", (Dir / "lock").string()}},
                                         {"VEL52_"});
        using testsupport::ChildStream;
        Run = testsupport::ChildProcess(words, testsupport::ChildOptions()
                                                   .Directory(Dir)
                                                   .Environment(variables)
                                                   .In(ChildStream::Null())
                                                   .Out(ChildStream::File(Dir / "stdout"))
                                                   .Err(ChildStream::File(Dir / "stderr")));
    }

    // Waits at most until the bound; a run still going then is killed (-1).
    void Finish(std::chrono::steady_clock::time_point started)
    {
        if (!Run.Started())
            return;
        using namespace std::chrono;
        const long left = RunBoundMs - duration_cast<milliseconds>(steady_clock::now() - started).count();
        const std::optional<int> status = Run.WaitFor(milliseconds(std::max(left, 0L)));
        if (!status)
            Run.Stop(SIGKILL);
        Ms = duration_cast<milliseconds>(steady_clock::now() - started).count();
        Status = status && *status >= 0 ? *status : -1;
    }
};

// A process whose command line names the cell's directory: the simulator left running.
bool ProcessMentions(const std::string& text)
{
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::string name = entry.path().filename();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0])))
            continue;
        std::string cmdline = ReadFile(entry.path() / "cmdline");
        std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
        if (cmdline.find(text) != std::string::npos)
            return true;
    }
    return false;
}

void ExpectSound(const Cell& cell)
{
    SCOPED_TRACE(cell.Name + " (" + cell.SimOption + ")");
    const std::string err = ReadFile(cell.Dir / "stderr");
    ASSERT_NE(cell.Status, -1) << "did not end within " << RunBoundMs << " ms";
    // 0, or a code the usage text documents for a failure of the line or the chip.
    EXPECT_TRUE(cell.Status == 0 || cell.Status == 3 || cell.Status == 4 || cell.Status == 6)
        << "exit " << cell.Status << "\n"
        << err;
    if (cell.Status != 0) { // quiet: standard error holds nothing but the reasons
        EXPECT_FALSE(err.empty()) << "no reason given";
    }
    const Operation& op = *cell.Op;
    if (op.Check == Result::ReadFile && cell.Status == 0) {
        EXPECT_EQ(ReadFile(cell.Dir / "out.bin"), Image()) << "a wrong file";
    }
    if (op.Check == Result::ReadFile && cell.Status != 0) {
        EXPECT_FALSE(fs::exists(cell.Dir / "out.bin")) << "a file from a failed read";
    }
    // Success without a verify: the programmer acknowledged every block (a
    // flood or a part reply is no acknowledgement).
    if (op.Check == Result::ChipWritten && cell.Status == 0) {
        std::istringstream log(ReadFile(cell.Dir / "sim.log"));
        int acknowledged = 0;
        for (std::string line; std::getline(log, line);)
            acknowledged += line.rfind("OW", 0) == 0 && line.find(" -> IO") != std::string::npos;
        EXPECT_EQ(acknowledged, ChipSize / 64) << "exit 0 with blocks never written";
    }
    // The chip equals the file or is blank: "differences" or "not blank" would be wrong.
    if (op.Check == Result::ChipMatches || op.Check == Result::ChipBlank) {
        EXPECT_NE(cell.Status, 5) << err;
    }
    EXPECT_TRUE(fs::is_empty(cell.Dir / "tmp")) << "a temporary file is left";
    EXPECT_TRUE(fs::is_empty(cell.Dir / "lock")) << "a lock is left";
    EXPECT_FALSE(ProcessMentions(cell.Dir.string() + "/sim.log")) << "the simulator still runs";
    for (const auto& entry : fs::directory_iterator(cell.Dir)) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

TEST(CliFaultTable, EveryFaultAtEveryPlaceOfEveryOperationEndsSoundly)
{
    fs::path root = fs::temp_directory_path() / ("vel52-faults-" + std::to_string(getpid()));
    fs::remove_all(root);
    std::vector<Cell> cells;
    for (const Operation& op : Operations())
        for (const Fault& fault : Faults())
            for (Where where : {Where::First, Where::Middle, Where::Last}) {
                Cell cell;
                cell.Name = std::string(op.Name) + "-" + fault.Name + "-" + Name(where);
                cell.Op = &op;
                cell.SimOption = fault.Option(op, where);
                cells.push_back(std::move(cell));
            }
    // Side by side: a cell mostly waits on the line's time limits. The bound of
    // each counts from its own start.
    constexpr size_t Running = 48;
    std::vector<std::thread> runners;
    std::atomic<size_t> next{0};
    for (size_t r = 0; r < Running; ++r)
        runners.emplace_back([&] {
            for (size_t i; (i = next++) < cells.size();) {
                auto started = std::chrono::steady_clock::now();
                cells[i].Start(root);
                cells[i].Finish(started);
            }
        });
    for (std::thread& runner : runners)
        runner.join();
    for (const Cell& cell : cells)
        ExpectSound(cell);
    // The cells' directories go whatever the outcome: a failure names its cell,
    // its option and what it printed.
    fs::remove_all(root);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
