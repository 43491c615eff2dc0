// vel52-cli in production use against the simulator: checksums, the blank tail
// left out, serial numbers, the log, the loop with chips taken out and put in,
// and a gang of four simulated programmers, one of them faulty.
#include "tests/cli/CliFixture.h"

#include "tests/cli/JsonChecker.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

using Production = CliTest;

// A bare number or an array is valid JSON too, so the type is checked as well: a log line has to
// be an object.
bool Valid(const std::string& line)
{
    clitest::JsonValue value;
    return clitest::JsonChecker::Parse(line, value) && value.Type == clitest::JsonValue::Kind::Object;
}

// Gives a default value both for a line that doesn't parse and for a name that isn't there, so a
// broken line fails the caller's comparison instead of stopping the test. Callers that need to
// tell the two apart check Valid first.
clitest::JsonValue Field(const std::string& line, const std::string& name)
{
    clitest::JsonValue value;
    if (!clitest::JsonChecker::Parse(line, value) || !value.Fields.count(name))
        return {};
    return value[name];
}

// A number field of a JSON line; -1 when null or missing.
long long NumberField(const std::string& line, const std::string& name)
{
    clitest::JsonValue value = Field(line, name);
    return value.Type == clitest::JsonValue::Kind::Number ? static_cast<long long>(value.Number) : -1;
}

std::string StringField(const std::string& line, const std::string& name)
{
    return Field(line, name).Text;
}

} // namespace

TEST_F(Production, OnlyTheBlocksTheImageHoldsAreWrittenAfterAnErase)
{
    WriteFile("small.bin", Pattern(174));
    CliRun run = Run({"-c", "AT89C52", "-P", "sim", "-q", "-w", "small.bin"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // 174 bytes take blocks 0-2; the verify still covers all 128 (it proves the erase).
    EXPECT_EQ(CountCommands("OW"), 3);
    EXPECT_EQ(CountCommands("OR"), 128);
    std::vector<std::string> commands = Commands();
    auto lastWrite =
        std::find_if(commands.rbegin(), commands.rend(), [](const auto& c) { return c.rfind("OW", 0) == 0; });
    ASSERT_NE(lastWrite, commands.rend());
    EXPECT_EQ(lastWrite->substr(4, 4), "0080") << "the last write is the block at 0080h";

    run = Run({"-c", "AT89C52", "-P", "sim", "-q", "-w", "small.bin", "--verify=image"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(CountCommands("OW"), 3);
    EXPECT_EQ(CountCommands("OR"), 3) << "--verify=image compares the blocks of the image only";

    // Without the erase of this run every block is written.
    run = Run({"-c", "AT89C52", "-P", "sim", "-q", "--no-erase", "-w", "small.bin", "--no-verify"});
    EXPECT_EQ(CountCommands("OW"), 128) << run.Err;
}

TEST_F(Production, ChecksumReadsTheChipAndShowsItsFigures)
{
    // Five data bytes and 4091 bytes of FFh. The letters add up to 14Eh = 334 and the rest to 4091
    // * 255 = 1043205; the total of 1043539 keeps 60499 = EC53h in its low 16 bits, the sum
    // expected below.
    std::string image(4096, '\xFF');
    image.replace(0, 5, "VEL52");
    WriteFile("chip.bin", image);
    simArgs = "--image " + Path("chip.bin");
    CliRun run = Run({"-c", "AT89C51", "-P", "sim", "-q", "--checksum"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // As zlib's crc32 and a byte sum give them for the 4 KB.
    EXPECT_EQ(run.Out, "Checksum:   CRC-32 9A52D5A9, sum EC53 (the chip, 4096 bytes)\n");
    // 4096 bytes in blocks of 64 make 64 reads, so both figures come from a single pass over the
    // chip.
    EXPECT_EQ(CountCommands("OR"), 64);
}

TEST_F(Production, SerialNumbersAreWrittenInEachFormat)
{
    struct Case {
        const char* Format;
        uint64_t Number;
        const char* Bytes;
    };
    const Case cases[] = {
        {"le16", 0x1234, "3412"},         {"be16", 0x1234, "1234"},       {"le32", 0x01020304, "04030201"},
        {"be32", 0x01020304, "01020304"}, {"bcd8", 12345678, "12345678"}, {"ascii:6", 4711, "303034373131"},
    };
    WriteFile("small.bin", Pattern(100));
    for (const Case& c : cases) {
        std::filesystem::remove(Path("log.jsonl"));
        CliRun run = Run({"-c", "AT89C2051", "-P", "sim", "-q", "-w", "small.bin", "--serial",
                          "200:" + std::to_string(c.Number), "--serial-format", c.Format, "--log", "log.jsonl"});
        ASSERT_EQ(run.Status, 0) << c.Format << run.Err;
        // Block 8 (200h) holds the number: written, and the tail after it left out.
        EXPECT_EQ(CountCommands("OW"), 9) << c.Format;
        std::vector<std::string> commands = Commands();
        auto block = std::find_if(commands.begin(), commands.end(),
                                  [](const auto& s) { return s.rfind("OW", 0) == 0 && s.substr(4, 4) == "0200"; });
        ASSERT_NE(block, commands.end()) << c.Format;
        EXPECT_EQ(block->substr(8, std::strlen(c.Bytes)), c.Bytes) << c.Format;
        std::vector<std::string> lines = Lines(ReadFile(Path("log.jsonl")));
        ASSERT_EQ(lines.size(), 1u) << c.Format;
        EXPECT_TRUE(Valid(lines[0])) << lines[0];
        EXPECT_EQ(NumberField(lines[0], "serial"), static_cast<long long>(c.Number));
        EXPECT_EQ(StringField(lines[0], "serial_bytes"), c.Bytes);
    }
    // A number on the image's data is refused before the programmer is asked.
    std::filesystem::remove(logPath);
    CliRun run = Run({"-c", "AT89C2051", "-P", "sim", "-q", "-w", "small.bin", "--serial", "10:1"});
    EXPECT_EQ(run.Status, 1) << run.Err;
    EXPECT_TRUE(Log().empty());
    run = Run({"-c", "AT89C2051", "-P", "sim", "-q", "-w", "small.bin", "--serial", "10:1", "--serial-overwrite"});
    EXPECT_EQ(run.Status, 0) << run.Err;
}

// An erased chip reads FFh where its number goes: 65535 in le16 (FF FF) could
// not be told from a chip never numbered. It is the last le16 value, so after
// 65534 no number is left: the next chip fails before it is touched and the
// run stops, whether the numbers come from the run or from a file.
TEST_F(Production, SerialNumbersEndBeforeTheNumberThatReadsAsErased)
{
    WriteFile("small.bin", Pattern(100));
    const std::vector<std::string> arguments{"-c",   "AT89C2051", "-P",       "sim",       "-q",
                                             "-w",   "small.bin", "--serial", "200:65534", "--serial-format",
                                             "le16", "--count",   "3",        "--log",     "log.jsonl"};
    struct Case {
        const char* name;
        std::vector<std::string> more;
    } cases[] = {
        {"numbered by the run", {}},
        {"numbered from a file", {"--serial-file", "serial.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"log.jsonl", "serial.txt", "sim.log"})
            std::filesystem::remove(Path(name));
        std::vector<std::string> run = arguments;
        run.insert(run.end(), c.more.begin(), c.more.end());
        CliRun result = Run(run);
        EXPECT_EQ(result.Status, 2) << result.Err;
        std::vector<std::string> lines = Lines(ReadFile(Path("log.jsonl")));
        ASSERT_EQ(lines.size(), 2u) << result.Err;
        EXPECT_EQ(NumberField(lines[0], "serial"), 65534);
        EXPECT_EQ(StringField(lines[0], "serial_bytes"), "FEFF");
        EXPECT_EQ(NumberField(lines[0], "exit_code"), 0);
        EXPECT_TRUE(Valid(lines[1])) << lines[1];
        EXPECT_EQ(NumberField(lines[1], "serial"), -1) << "no number for the second chip: " << lines[1];
        EXPECT_EQ(NumberField(lines[1], "exit_code"), 2);
        EXPECT_TRUE(Contains(result.Err, "Chip 1: passed, serial 65534")) << result.Err;
        EXPECT_TRUE(Contains(result.Err, "Chip 2: FAILED (file error")) << result.Err;
        EXPECT_FALSE(Contains(result.Err, "Chip 3")) << result.Err;
        // The second chip was never written: block 8 (200h) went out once, with FE FF.
        std::vector<std::string> commands = Commands();
        long serialBlocks = std::count_if(commands.begin(), commands.end(), [](const std::string& command) {
            return command.rfind("OW", 0) == 0 && command.substr(4, 4) == "0200";
        });
        EXPECT_EQ(serialBlocks, 1);
    }
    // A later run on the same file has no number to give either.
    std::filesystem::remove(Path("log.jsonl"));
    CliRun again = Run({"-c", "AT89C2051", "-P", "sim", "-q", "-w", "small.bin", "--serial", "200:1", "--serial-format",
                        "le16", "--serial-file", "serial.txt", "--log", "log.jsonl"});
    EXPECT_EQ(again.Status, 2) << again.Err;
    std::vector<std::string> lines = Lines(ReadFile(Path("log.jsonl")));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(NumberField(lines[0], "serial"), -1) << lines[0];
}

// A weak chip whose erase did not take past the image: the image's blocks are
// right, old code follows them. --verify=image passes it (it compares the
// image's blocks only, as documented); blank-rest finds the old code.
TEST_F(Production, VerifyImagePassesOldCodeBehindTheImageAndBlankRestFindsIt)
{
    const std::string image = Pattern(174); // blocks 0-2
    WriteFile("small.bin", image);
    WriteFile("weak.bin", image + std::string(192 - image.size(), '\xFF') + std::string(8192 - 192, '\x02'));
    simArgs = "--image " + Path("weak.bin");
    struct Case {
        const char* scope;
        int status;
        int reads;              // blocks read
        const char* blankCheck; // the result logged for the rest; empty: none ran
        const char* message;
    } cases[] = {
        {"--verify=image", 0, 3, "", ""},
        // The rest's first block is enough.
        {"--verify=image,blank-rest", 5, 3 + 1, "not blank", "not blank past the image (from 00C0h)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scope);
        std::filesystem::remove(Path("log.jsonl"));
        std::filesystem::remove(logPath);
        CliRun run = Run({"-c", "AT89C52", "-P", "sim", "-q", "-v", "small.bin", c.scope, "--log", "log.jsonl"});
        EXPECT_EQ(run.Status, c.status) << run.Err;
        EXPECT_TRUE(Contains(run.Err, c.message)) << run.Err;
        EXPECT_EQ(CountCommands("OR"), c.reads);
        std::vector<std::string> lines = Lines(ReadFile(Path("log.jsonl")));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(NumberField(lines[0], "exit_code"), c.status);
        std::string logged;
        for (const clitest::JsonValue& operation : Field(lines[0], "operations").Items)
            if (operation["name"].Text == "blank-check")
                logged = operation["result"].Text;
        EXPECT_EQ(logged, c.blankCheck) << lines[0];
    }

    // A sound chip: written after its erase, the image compared, every block
    // after it read blank.
    simArgs.clear();
    std::filesystem::remove(logPath);
    CliRun run = Run({"-c", "AT89C52", "-P", "sim", "-q", "-w", "small.bin", "--verify=image,blank-rest"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(CountCommands("OW"), 3);
    EXPECT_EQ(CountCommands("OR"), 128);
}

// A named pipe without a reader as --log or --serial-file: refused at once
// with what it is, before a programmer is asked anything (a plain open would
// wait for a reader for ever). The wait is bounded so a hang fails the test.
TEST_F(Production, ANamedPipeAsLogOrSerialFileIsRefusedBeforeAnyChip)
{
    WriteFile("small.bin", Pattern(64));
    ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> options;
        const char* message;
    } cases[] = {
        {{"--log", "pipe"}, "--log pipe: a named pipe, not a regular file"},
        {{"--serial", "F00:1", "--serial-file", "pipe"}, "--serial-file pipe: a named pipe, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> arguments{"-c", "AT89C51", "-P", "sim", "-q", "-w", "small.bin"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        pid_t pid = Start(arguments);
        ASSERT_GT(pid, 0);
        std::optional<int> status = WaitAtMost(pid, std::chrono::seconds(20));
        ASSERT_TRUE(status) << "the open waited for the pipe's other end";
        EXPECT_EQ(*status, 2);
        std::string err = ReadFile(dir + "/.err");
        EXPECT_TRUE(Contains(err, c.message)) << err;
        EXPECT_TRUE(Log().empty()) << "the programmer was asked";
    }
}

TEST_F(Production, TheLogHasALinePerChipWithItsOperations)
{
    WriteFile("small.bin", Pattern(300));
    CliRun run = Run({"-c", "AT89C51", "-P", "sim", "-q", "-w", "small.bin", "--count", "3", "--log", "log.jsonl",
                      "--serial", "F00:7:2"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    std::vector<std::string> lines = Lines(ReadFile(Path("log.jsonl")));
    ASSERT_EQ(lines.size(), 3u);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(Valid(lines[i])) << lines[i];
        EXPECT_EQ(NumberField(lines[i], "serial"), static_cast<long long>(7 + 2 * i));
        EXPECT_EQ(StringField(lines[i], "port"), "sim");
        EXPECT_EQ(StringField(lines[i], "chip"), "AT89C51");
        EXPECT_EQ(StringField(lines[i], "signature"), "1E51FF");
        EXPECT_EQ(NumberField(lines[i], "exit_code"), 0);
        EXPECT_EQ(NumberField(lines[i], "differences"), 0);
        clitest::JsonValue operations = Field(lines[i], "operations");
        ASSERT_EQ(operations.Items.size(), 2u) << lines[i];
        EXPECT_EQ(operations.Items[0]["name"].Text, "erase");
        EXPECT_EQ(operations.Items[1]["name"].Text, "write");
        EXPECT_EQ(operations.Items[1]["result"].Text, "ok");
    }
    EXPECT_TRUE(Contains(run.Err, "Summary: 3 chips: 3 passed, 0 failed")) << run.Err;
}

TEST_F(Production, SerialNumbersSurviveAKilledRunWithoutAnyUsedTwice)
{
    WriteFile("small.bin", Pattern(64));
    std::vector<std::string> arguments{"-c",         "AT89C51",   "-P",        "sim",      "-q",
                                       "-w",         "small.bin", "--serial",  "100:1000", "--serial-file",
                                       "serial.txt", "--log",     "log.jsonl", "--count",  "10000"};
    pid_t pid = Start(arguments);
    ASSERT_GT(pid, 0);
    // Killed in the middle of some chip, when a few have been done.
    for (int i = 0; i < 200 && Lines(ReadFile(Path("log.jsonl"))).size() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::kill(pid, SIGKILL);
    Wait(pid);
    std::string next = ReadFile(Path("serial.txt"));
    ASSERT_FALSE(next.empty());
    std::vector<std::string> first = Lines(ReadFile(Path("log.jsonl")));
    ASSERT_GE(first.size(), 3u);

    arguments.back() = "2";
    CliRun run = Run(arguments);
    ASSERT_EQ(run.Status, 0) << run.Err;
    std::vector<std::string> all = Lines(ReadFile(Path("log.jsonl")));
    ASSERT_EQ(all.size(), first.size() + 2);
    std::set<long long> seen;
    for (const std::string& line : all)
        EXPECT_TRUE(seen.insert(NumberField(line, "serial")).second) << "used twice: " << line;
    EXPECT_GE(NumberField(all[first.size()], "serial"), std::stoll(next))
        << "the second run starts where the file says";
    EXPECT_EQ(*seen.begin(), 1000);
}

TEST_F(Production, TheLoopWaitsForTheChipToBeTakenOutAndTheNextPutIn)
{
    std::string fifo = Path("control");
    simArgs = "--control " + fifo;
    WriteFile("small.bin", Pattern(200));
    pid_t pid = Start(
        {"-c", "AT89C52", "-P", "sim", "-q", "-w", "small.bin", "--auto-detect", "--count", "3", "--log", "log.jsonl"});
    ASSERT_GT(pid, 0);
    auto chipsLogged = [&] { return Lines(ReadFile(Path("log.jsonl"))).size(); };
    auto waitFor = [&](size_t chips) {
        for (int i = 0; i < 500 && chipsLogged() < chips; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return chipsLogged();
    };
    auto say = [&](const std::string& line) {
        for (int i = 0; i < 300 && !std::filesystem::exists(fifo); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::string text = line + "\n";
        ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(fd);
    };
    // A change counts once three polls 0.3 s apart have seen it: each state is
    // held longer than that.
    const auto held = std::chrono::milliseconds(1500);
    ASSERT_EQ(waitFor(1), 1u) << "the chip in the socket is programmed at once";
    std::this_thread::sleep_for(held);
    EXPECT_EQ(chipsLogged(), 1u) << "the same chip is not programmed again";
    say("remove");
    std::this_thread::sleep_for(held);
    say("insert AT89C51 blank"); // another chip: not the one wanted
    std::this_thread::sleep_for(held);
    EXPECT_EQ(chipsLogged(), 1u);
    say("insert AT89C52 blank");
    ASSERT_EQ(waitFor(2), 2u);
    say("remove");
    std::this_thread::sleep_for(held); // the polls see the empty socket
    say("insert AT89C52 blank");
    ASSERT_EQ(waitFor(3), 3u);
    EXPECT_EQ(Wait(pid), 0) << ReadFile(dir + "/.err");
    std::string err = ReadFile(dir + "/.err");
    EXPECT_TRUE(Contains(err, "Chip 3: passed")) << err;
    EXPECT_TRUE(Contains(err, "Summary: 3 chips: 3 passed, 0 failed")) << err;
}

// One poll that reads wrong while the loop waits (a bit error on the line, a chip
// rocking in its socket) is no new chip: the chip still in the socket is not
// programmed again. A reply damaged past reading, and one whose flipped bit
// reads as another chip's signature (1E 41), each come once among the polls
// after the first chip; the run is then stopped while it waits.
TEST_F(Production, OneBadPollIsNoNewChip)
{
    WriteFile("small.bin", Pattern(64));
    const std::vector<std::string> arguments{"-c",        "AT89C51",       "-P",       "sim",     "-q",    "-w",
                                             "small.bin", "--auto-detect", "--serial", "F00:100", "--log", "log.jsonl"};
    // A first chip alone: the replies before the loop's first poll after it.
    std::vector<std::string> once = arguments;
    once.insert(once.end(), {"--count", "1"});
    CliRun run = Run(once);
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::vector<std::string> firstChip = Log();
    long replyBytes = 0; // with their line ends, as --flip-byte counts them
    for (const std::string& line : firstChip)
        replyBytes += static_cast<long>(line.size() - line.find(" -> ") - 4 + 2);
    const long poll = static_cast<long>(firstChip.size()) + 2; // the second poll after the chip
    const long pollStart = replyBytes + 10;                    // where that poll's reply IS1E51FF begins
    struct Case {
        const char* Name;
        std::string Fault;
    };
    const Case cases[] = {
        {"damaged", "--damage-reply " + std::to_string(poll)},
        {"another chip's signature", "--flip-byte " + std::to_string(pollStart + 5)}, // 5 -> 4: device 41h
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove(Path("log.jsonl"));
        std::filesystem::remove(logPath); // the case before's
        simArgs = c.Fault;
        std::vector<std::string> twice = arguments;
        twice.insert(twice.end(), {"--count", "2"});
        pid_t pid = Start(twice);
        ASSERT_GT(pid, 0);
        // Six polls after the bad one: a loop that took it for a change has
        // programmed the chip again by then.
        for (int i = 0; i < 1000 && Log().size() < static_cast<size_t>(poll + 6); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_GE(Log().size(), static_cast<size_t>(poll + 6));
        ::kill(pid, SIGINT);
        EXPECT_EQ(Wait(pid), 0);
        std::string err = ReadFile(dir + "/.err");
        std::vector<std::string> chips = Lines(ReadFile(Path("log.jsonl")));
        ASSERT_EQ(chips.size(), 1u) << err;
        EXPECT_EQ(NumberField(chips[0], "serial"), 100);
        EXPECT_EQ(CountCommands("OZ"), 1) << "one chip erased";
        EXPECT_TRUE(Contains(err, "Chip 1: passed, serial 100")) << err;
        EXPECT_FALSE(Contains(err, "Chip 2")) << err;
    }
}

// A stop ends the run with 128 + its signal, and the chip it cut short is
// logged and told with that same code, as the log promises the code the chip
// alone would give: SIGTERM's chip says 143, Ctrl-C's 130.
TEST_F(Production, AStoppedChipIsLoggedWithTheCodeTheRunEndsWith)
{
    fast = false; // the line's real pace: the stop comes in the middle of the first chip
    simArgs = "--chip AT89C52";
    WriteFile("prog.bin", Pattern(8192));
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        std::filesystem::remove(Path("log.jsonl"));
        SignalledRun run = RunSignalledAtTenPercent(
            {"-c", "AT89C52", "-P", "sim", "-w", "prog.bin", "--count", "3", "--log", "log.jsonl"}, signal);
        ASSERT_TRUE(run.Signalled) << run.Err;
        const std::string code = std::to_string(128 + signal);
        EXPECT_EQ(run.Status, 128 + signal) << run.Err;
        std::vector<std::string> chips = Lines(ReadFile(Path("log.jsonl")));
        ASSERT_EQ(chips.size(), 1u) << run.Err;
        EXPECT_EQ(NumberField(chips[0], "exit_code"), 128 + signal) << chips[0];
        EXPECT_TRUE(Contains(run.Err, "Chip 1: FAILED (interrupted, exit code " + code + ")")) << run.Err;
    }
}

TEST_F(Production, RepeatWithoutATerminalNeedsAWayToWait)
{
    WriteFile("small.bin", Pattern(64));
    // There is no -q here, and the refusal must name the options that would let the loop go on
    // without someone at a keyboard.
    CliRun run = Run({"-c", "AT89C51", "-P", "sim", "-w", "small.bin", "--repeat"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(Contains(run.Err, "--auto-detect or --count")) << run.Err;
    EXPECT_EQ(CountCommands("O"), 0);
}

TEST_F(Production, AGangOfFourFinishesOnTheThreeSoundPortsWhenOneFails)
{
    WriteFile("prog.bin", Pattern(1000));
    env["VEL52_SIM_ARGS_3"] = "--silent-after 4";
    CliRun run = Run({"-c", "AT89C51", "-P", "sim", "-P", "sim,sim", "-P", "sim", "-q", "-w", "prog.bin", "--count",
                      "2", "--serial", "FF0:1", "--log", "log.jsonl"});
    EXPECT_EQ(run.Status, 3) << run.Err;
    std::vector<std::string> lines = Lines(ReadFile(Path("log.jsonl")));
    std::map<std::string, int> passed;
    std::set<long long> serials;
    for (const std::string& line : lines) {
        EXPECT_TRUE(Valid(line)) << line;
        if (NumberField(line, "exit_code") == 0)
            ++passed[StringField(line, "port")];
        EXPECT_TRUE(serials.insert(NumberField(line, "serial")).second) << "a serial number twice: " << line;
    }
    EXPECT_EQ(passed, (std::map<std::string, int>{{"sim#1", 2}, {"sim#2", 2}, {"sim#4", 2}}));
    // One sequence for all ports: no gaps among the numbers handed out.
    EXPECT_EQ(*serials.rbegin() - *serials.begin() + 1, static_cast<long long>(serials.size()));
    for (const char* tag : {"sim#1: passed", "sim#2: passed", "sim#4: passed", "sim#3: FAILED"})
        EXPECT_TRUE(Contains(run.Err, std::string("Summary ") + tag)) << run.Err;
}

// A programmer that floods the line (a wrong device on that port) fails its chip
// even without a verify: a flood is no acknowledgement. Its record keeps the
// number it spent, and every line of the shared trace names its own port.
TEST_F(Production, AFloodingPortOfAGangFailsItsChipAndTheTraceTellsThePortsApart)
{
    WriteFile("prog.bin", Pattern(1000));
    env["VEL52_SIM_ARGS_2"] = "--flood-after 8";
    CliRun run = Run({"-c", "AT89C51", "-P", "sim,sim,sim", "-q", "-w", "prog.bin", "--no-verify", "--serial", "FF0:1",
                      "--log", "log.jsonl", "--trace", Path("gang.trace")});
    EXPECT_EQ(run.Status, 3) << run.Err;
    std::map<std::string, long long> exits;
    for (const std::string& line : Lines(ReadFile(Path("log.jsonl")))) {
        exits[StringField(line, "port")] = NumberField(line, "exit_code");
        if (StringField(line, "port") == "sim#2") {
            EXPECT_GT(NumberField(line, "serial"), 0) << "the failed chip keeps its number: " << line;
        }
    }
    EXPECT_EQ(exits, (std::map<std::string, long long>{{"sim#1", 0}, {"sim#2", 3}, {"sim#3", 0}}));
    EXPECT_TRUE(Contains(run.Err, "Summary sim#2: FAILED")) << run.Err;
    std::map<std::string, int> linesOf;
    for (const std::string& line : Lines(ReadFile(Path("gang.trace")))) {
        std::istringstream fields(line);
        std::string stamp, port;
        fields >> stamp >> port;
        ++linesOf[port];
    }
    EXPECT_EQ(linesOf.size(), 3u);
    for (const char* port : {"sim#1", "sim#2", "sim#3"})
        EXPECT_GT(linesOf[port], 0) << port;
}

} // namespace VEL52_UNIT
} // namespace
