// Taking the chip out of the simulator's socket and putting another one in: the
// model's empty socket, the control commands, and the running simulator driven
// through its control pipe while a client talks to it on its pseudo-terminal.
#include "tests/link/LinkFixture.h"

#include "tests/support/ChildProcess.h"
#include "tools/sim/SimControl.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// Appends the simulator's own checksum, which HandleLine expects at the end of a command.
std::string Framed(const std::string& text)
{
    return text + ProgrammerSim::Checksum(text);
}
std::string Send(ProgrammerSim& sim, const std::string& text)
{
    return sim.HandleLine(Framed(text));
}
// The pattern is hexadecimal text, so 64 bytes are 128 characters, and any excess from the last
// repeat is cut off. It must not be empty, or the loop would never end.
std::string Block(const std::string& bytes) // 64 bytes from this pattern, repeated
{
    std::string data;
    while (data.size() < 128)
        data += bytes;
    return data.substr(0, 128);
}

TEST(SimulatorSocket, AnEmptySocketReadsAsFloatingLines)
{
    ProgrammerSim sim(*FindSimChip("AT89C52"));
    // Gives the chip a programmed byte before it is taken out, so the FFh block written to 0000
    // below is not just meeting a cell that was blank all along.
    sim.Memory()[0] = 0x12;
    sim.RemoveChip();
    EXPECT_FALSE(sim.ChipPresent());
    EXPECT_EQ(Send(sim, "OT"), "IOVEL10") << "the programmer itself still answers";
    EXPECT_EQ(Send(sim, "OS03"), "ISFFFFFF");
    // 1FC0h is the last block of an 8192-byte chip, ending at 1FFFh. The reply is 6 characters of
    // header, 128 of data and 4 of checksum, 138 in all.
    std::string read = Send(sim, "OR021FC0");
    ASSERT_EQ(read.size(), 138u);
    EXPECT_EQ(read.substr(6, 128), std::string(128, 'F'));
    // 2000h is 8192, the first address past the end.
    EXPECT_EQ(Send(sim, "OR022000"), "I#05") << "the last chip's range still holds";
    EXPECT_EQ(Send(sim, "OW020000" + Block("FF")), "IO0000") << "FFh reads back as written";
    // The first byte that is not FFh is the fourth of the block, so the error names 0040h + 3 =
    // 0043h.
    EXPECT_EQ(Send(sim, "OW020040" + Block("FFFFFF12")), "I#060043");
    // Erasing and locking are answered with IO although there is no chip to act on.
    EXPECT_EQ(Send(sim, "OZ02"), "IO");
    EXPECT_EQ(Send(sim, "OL0201"), "IO");
}

TEST(SimulatorSocket, ControlCommandsChangeTheChipOrSayWhyNot)
{
    ProgrammerSim sim(*FindSimChip("AT89C51"));
    // The two bytes are the start-up contents, which an insert uses when it names neither "blank"
    // nor an image.
    SimControl control(sim, {0x5A, 0xA5});
    EXPECT_EQ(control.Apply("remove"), "");
    EXPECT_EQ(Send(sim, "OS03"), "ISFFFFFF");
    // An empty result means the command was carried out, anything else is the reason why not.
    // Blanks around the command and the case of the chip's name do not matter.
    EXPECT_EQ(control.Apply("  insert at89lv52  "), "");
    EXPECT_EQ(Send(sim, "OS01"), "IS1E6205") << "the new type, its own voltage byte";
    EXPECT_EQ(sim.Memory().size(), 8192u);
    EXPECT_EQ(sim.Memory()[0], 0x5A) << "the start-up contents";
    // The start-up contents are only two bytes long; the cells behind them are blank.
    EXPECT_EQ(sim.Memory()[2], 0xFF);
    EXPECT_EQ(control.Apply("insert AT89C2051 blank"), "");
    EXPECT_EQ(Send(sim, "OS03"), "IS1E21FF");
    EXPECT_EQ(sim.Memory(), std::vector<uint8_t>(2048, 0xFF));

    LinkTestDirectory scratch;
    // The stream is a temporary, so the file is written out and closed by the end of this
    // statement, before the insert reads it.
    std::ofstream(scratch.Path() + "/chip.bin", std::ios::binary) << "\x01\x02\x03";
    EXPECT_EQ(control.Apply("insert AT89C1051 image " + scratch.Path() + "/chip.bin"), "");
    EXPECT_EQ(sim.Memory()[2], 0x03);
    EXPECT_EQ(sim.Memory().size(), 1024u);

    // All of these run against the AT89C1051 inserted above, whose signature 1E11FF must survive
    // each one. The unreadable image matters most: its chip type is good, so the file has to be
    // read before the socket is changed.
    const char* refused[] = {"insert",
                             "insert AT89C55",
                             "insert AT89C51 blank extra",
                             "insert AT89C51 image",
                             "insert AT89C51 image /nonexistent/chip.bin",
                             "eject",
                             "remove now"};
    for (const char* line : refused) {
        EXPECT_NE(control.Apply(line), "") << line;
        EXPECT_EQ(Send(sim, "OS03"), "IS1E11FF") << line << " changed the socket";
    }
    // Empty lines and comments are accepted and do nothing, so they give no error.
    EXPECT_EQ(control.Apply(""), "");
    EXPECT_EQ(control.Apply("# a comment"), "");
}

TEST(SimulatorSocket, InsertingAChipClearsItsLockBitsAndTheWriteSuccession)
{
    ProgrammerSim sim(*FindSimChip("AT89C51"));
    // Programming block 0 first makes 0040 the next block in succession for this chip.
    EXPECT_EQ(Send(sim, "OW030000" + Block("11")), "IO0000");
    EXPECT_EQ(Send(sim, "OL0302"), "IO");
    SimControl(sim, {}).Apply("insert AT89C51 blank");
    EXPECT_EQ(sim.LockLevel(), 0);
    // 0040 would have been next for the old chip. I#05 shows that the succession went with it.
    EXPECT_EQ(Send(sim, "OW030040" + Block("22")), "I#05") << "a new chip starts at block 0";
    // 22h over the old 11h can succeed only because the new chip's cells are blank and its lock
    // bits clear.
    EXPECT_EQ(Send(sim, "OW030000" + Block("22")), "IO0000");
}

// vel52-sim on a pseudo-terminal of its own with a control pipe; the test is the
// client on the line.
class SimulatorControlPipe : public ::testing::Test {
protected:
    // Only chooses the names. Starting is left to each test, so that one can put something at the
    // control path beforehand.
    void SetUp() override
    {
        controlPath = scratch.Path() + "/control";
        logPath = scratch.Path() + "/sim.log";
    }
    // Runs after failed tests too, so it copes with a line that was never opened and with a
    // simulator that the test has already stopped.
    void TearDown() override
    {
        if (line >= 0)
            close(line);
        Stop();
    }

    // Its ASSERTs leave only this function; the test that called it carries on.
    void Start(std::vector<std::string> extra = {})
    {
        std::vector<std::string> words{
            VEL52_BINARY_DIR "/vel52-sim", "--fast", "--log", logPath, "--control", controlPath};
        words.insert(words.end(), extra.begin(), extra.end());
        // Standard output is piped because the simulator prints the path of its pseudo-terminal as
        // its first line.
        simulator = testsupport::ChildProcess(words, testsupport::ChildOptions().Out(testsupport::ChildStream::Pipe()));
        const std::string path = simulator.ReadLine(std::chrono::seconds(30));
        // Searching backwards from position 0 can match only there, so this checks how the path
        // begins.
        ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
        // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal.
        line = open(path.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(line, 0);
    }

    // Its exit code (minus the signal that ended it), -1 when none runs.
    int Stop() { return simulator.Stop(); }

    void Control(const std::string& command) const
    {
        // Without O_NONBLOCK, opening a pipe that nobody reads would hang the test; with it the
        // open fails at once and the error is shown.
        int fd = open(controlPath.c_str(), O_WRONLY | O_NONBLOCK);
        ASSERT_GE(fd, 0) << strerror(errno);
        // The pipe carries commands one way only. Whether one took effect shows in the next
        // exchange on the line or in the log.
        std::string text = command + "\n";
        ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(fd);
    }

    // One exchange on the line; the reply without its line end ("" after 5 s).
    std::string Exchange(const std::string& text) const
    {
        std::string framed = Framed(text) + "\r\n";
        EXPECT_EQ(write(line, framed.data(), framed.size()), static_cast<ssize_t>(framed.size()));
        std::string reply;
        for (;;) {
            // The five seconds start again for each character, so they limit a silence and not the
            // whole reply.
            pollfd pfd{line, POLLIN, 0};
            if (poll(&pfd, 1, 5000) <= 0)
                return "";
            // Reading single characters leaves whatever follows the line end for the next
            // exchange.
            char c;
            if (read(line, &c, 1) != 1)
                return "";
            if (c == '\n')
                return reply;
            if (c != '\r')
                reply.push_back(c);
        }
    }

    // Declared ahead of the simulator, so it is destroyed after it.
    LinkTestDirectory scratch;
    std::string controlPath;
    std::string logPath;
    testsupport::ChildProcess simulator;
    int line = -1;
};

TEST_F(SimulatorControlPipe, AChipTakenOutAndAnotherPutInIsWhatTheLineSees)
{
    Start({"--chip", "AT89C52"});
    // lstat looks at the name itself; stat would accept a link that leads to a pipe.
    struct stat info {};
    ASSERT_EQ(lstat(controlPath.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_EQ(Exchange("OS03"), "IS1E52FF");
    EXPECT_EQ(Exchange("OW020000" + Block("AB")), "IO0000");
    Control("remove");
    EXPECT_EQ(Exchange("OS03"), "ISFFFFFF");
    Control("insert AT89C2051 blank");
    EXPECT_EQ(Exchange("OS03"), "IS1E21FF");
    // The data starts after 6 characters, so these are the first two bytes. They were AB in the
    // chip taken out.
    EXPECT_EQ(Exchange("OR020000").substr(6, 4), "FFFF") << "another chip, blank";
    Control("insert AT89C51 oops");
    EXPECT_EQ(Exchange("OS03"), "IS1E21FF") << "a refused command leaves the socket";

    // Comes before the checks on the pipe and the log, which look at what the simulator leaves
    // behind once it has ended.
    EXPECT_EQ(Stop(), 0);
    // symlink_status does not follow links, so even a dangling one would count as still there.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(controlPath))) << "removed at exit";
    std::string log = ReadWholeFile(logPath);
    EXPECT_NE(log.find("(control: remove)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("(control: insert AT89C2051 blank)\n"), std::string::npos) << log;
    // A refused command is logged too, with a colon and the reason after it.
    EXPECT_NE(log.find("(control: insert AT89C51 oops: "), std::string::npos) << log;
}

TEST_F(SimulatorControlPipe, AnExistingNameIsNeitherFollowedNorRemoved)
{
    std::string target = scratch.Path() + "/target";
    std::ofstream(target) << "keep";
    std::filesystem::create_symlink(target, controlPath);
    // Start is not used, since this run is expected to end by itself with exit code 2 before any
    // exchange.
    EXPECT_EQ(testsupport::RunToEnd({VEL52_BINARY_DIR "/vel52-sim", "--fast", "--control", controlPath}), 2);
    EXPECT_TRUE(std::filesystem::is_symlink(controlPath));
    // The link is still there and its target unchanged: nothing was opened or written through it.
    EXPECT_EQ(ReadWholeFile(target), "keep");
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
