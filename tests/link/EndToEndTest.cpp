// The processor operations end to end: COM1 is "sim", so the port starts
// vel52-sim (fast mode) on a real pseudo-terminal and talks to it through the
// whole stack. Time is virtual: a silent line costs a short real grace period,
// then the idle limit passes at once.
#include "tests/link/LinkFixture.h"

#include "buffer/DifferenceList.h"
#include "buffer/DumpFile.h"
#include "link/ChipOperations.h"
#include "platform/Utility.h"
#include "tests/support/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/wait.h>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// The adjacent string literals are joined at compile time, so VEL52_BINARY_DIR has to expand to a
// quoted string.
const std::string SimulatorPath = VEL52_BINARY_DIR "/vel52-sim";

// Each test gets a new fixture object, but the clock hook, the environment variables and
// TheBuffer() belong to the whole process, so SetUp has to put them into a known state. The usual
// order in a test is: select a type if it is not the AT89C51, script the user's answers, start the
// simulator, run the operation, check the messages, and read the log last, because reading it
// closes the port.
class LinkEndToEnd : public ::testing::Test {
protected:
    // Nothing is opened here. The port variables are read when the line opens, so a test can still
    // change them after SetUp.
    void SetUp() override
    {
        SetClock(&clock);
        UseLinkTexts(user);
        link.Line.SetPortName("COM1");
        SelectProcessor("AT89C51");
        link.Chip.VoltageFlag = 2;
        // A known fill lets tests tell bytes an operation stored from bytes it left alone.
        TheBuffer().fill(0xFF);
        setenv("VEL52_COM1", "sim", 1);
        setenv("VEL52_SIM", SimulatorPath.c_str(), 1);
        logPath = scratch.Path() + "/sim.log";
    }

    // Many tests have already closed the line through Log(), so the Close here must also work on a
    // closed line.
    void TearDown() override
    {
        link.Line.Close();
        // SetClock was given the address of a fixture member, so it must be cleared before the
        // fixture is destroyed.
        SetClock(nullptr);
        unsetenv("VEL52_COM1");
        unsetenv("VEL52_COM2");
        unsetenv("VEL52_SIM_ARGS");
        link.Chip.Manufacturer = link.Chip.Device = -1;
    }

    // The name must be one that FindProcessorType knows, because its result is dereferenced
    // without a check.
    void SelectProcessor(const std::string& name)
    {
        link.Chip.Manufacturer = ManufacturerAtmel;
        link.Chip.Device = FindProcessorType(name)->DeviceCode;
    }

    // Starts the simulator behind COM1 with these options (besides --fast and --log).
    void StartSimulator(const std::string& options = "")
    {
        std::string arguments = "--fast --log " + logPath + " " + options;
        // Opening the port is what starts the simulator, so the arguments must be in the
        // environment before Open.
        setenv("VEL52_SIM_ARGS", arguments.c_str(), 1);
        // A failed ASSERT leaves only this helper; the calling test carries on with a closed line.
        ASSERT_TRUE(link.Line.Open()) << link.Line.DescribeOpenFailure();
    }

    // The simulator's log once it has ended (closing the port hangs up its line).
    std::vector<std::string> Log()
    {
        // The close must come before the file is read, or the last entries may still be missing.
        // Afterwards the line is closed, and a test that wants to go on must open it again.
        link.Line.Close();
        std::vector<std::string> lines;
        std::istringstream in(ReadWholeFile(logPath));
        for (std::string entry; std::getline(in, entry);)
            lines.push_back(entry);
        return lines;
    }
    // An entry without an arrow comes back whole, since find then gives npos. "OT00A3 -> IOVEL10"
    // gives "OT00A3".
    static std::string CommandOf(const std::string& entry) { return entry.substr(0, entry.find(" -> ")); }
    static std::string ReplyOf(const std::string& entry)
    {
        size_t arrow = entry.find(" -> ");
        return arrow == std::string::npos ? std::string() : entry.substr(arrow + 4);
    }
    // Closes the port, as Log() does, so it belongs after the last operation of a test.
    std::vector<std::string> Commands()
    {
        std::vector<std::string> commands;
        for (const std::string& entry : Log())
            commands.push_back(CommandOf(entry));
        return commands;
    }

    // The stream is flushed and closed when the function returns, so the file is complete before
    // the simulator is started with its path. The name is fixed: a second call in the same test
    // replaces the first image.
    std::string WriteImage(const std::vector<uint8_t>& bytes)
    {
        std::string path = scratch.Path() + "/chip.bin";
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // The product alone repeats every 256 bytes, so blocks 0 and 4 would be equal and a block
    // stored at the wrong address could go unnoticed. Mixing in i >> 6, the number of the 64-byte
    // block, prevents that: byte 0 is 0x00, while byte 256 is 0x00 ^ 4 = 0x04.
    static std::vector<uint8_t> Pattern(size_t size)
    {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>((i * 13) ^ (i >> 6));
        return bytes;
    }
    // Splits the list at each CR LF. Text after the last CR LF is not returned, so an unfinished
    // final line would show up as a missing one.
    std::vector<std::string> DifferenceLines() const
    {
        std::string text = ReadWholeFile(DifferenceListName);
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }

    // Members are destroyed in reverse order, so the clock and the user outlive the link that
    // works with them.
    VirtualClock clock;
    ScriptedUser user;
    LinkContext link{TheBuffer(), &user};
    LinkTestDirectory scratch;
    std::string logPath;
};

TEST_F(LinkEndToEnd, ReadCopiesTheChipIntoTheBuffer)
{
    std::vector<uint8_t> image = Pattern(4096);
    StartSimulator("--image " + WriteImage(image));
    EXPECT_TRUE(ReadProcessor(link, TheBuffer()));
    EXPECT_TRUE(std::equal(image.begin(), image.end(), TheBuffer().begin()));
    // The rest of the buffer must still show the fill from SetUp; a read running past the chip's
    // 4096 bytes would be seen here.
    EXPECT_TRUE(std::all_of(TheBuffer().begin() + 4096, TheBuffer().end(), [](uint8_t b) { return b == 0xFF; }));
    EXPECT_TRUE(user.messages.empty());
    std::vector<std::string> log = Log();
    // Two identifying commands, 4096 / 64 = 64 block reads and one closing OT. The last block
    // starts at 63 * 64 = 0x0FC0, the address in entry 65.
    ASSERT_EQ(log.size(), 2u + 64u + 1u);
    EXPECT_EQ(log[0], "OT00A3 -> IOVEL10");
    EXPECT_EQ(log[1], "OS030105 -> IS1E51FF");
    EXPECT_EQ(CommandOf(log[2]), "OR03000001C4");
    EXPECT_EQ(CommandOf(log[65]), "OR030FC001ED");
    EXPECT_EQ(CommandOf(log[66]), "OT00A3");
}

// The simulator gets no image and so starts blank, which programming needs. 8192 bytes in blocks
// of 64 make the 128 write commands counted at the end.
TEST_F(LinkEndToEnd, ProgramThenVerifyFindsTheSameContents)
{
    SelectProcessor("AT89C52");
    StartSimulator("--chip AT89C52");
    std::vector<uint8_t> image = Pattern(8192);
    std::copy(image.begin(), image.end(), TheBuffer().begin());
    EXPECT_TRUE(ProgramProcessor(link));
    // Starting from ScanNotStarted proves that the 0 checked below was written by the comparison.
    uint16_t mark = ScanNotStarted;
    EXPECT_TRUE(CompareWithBuffer(link, true, mark));
    EXPECT_EQ(mark, 0);
    EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{"Processor and buffer\rare the same contents."});
    std::vector<std::string> commands = Commands();
    EXPECT_EQ(
        std::count_if(commands.begin(), commands.end(), [](const std::string& c) { return c.rfind("OW03", 0) == 0; }),
        128);
}

TEST_F(LinkEndToEnd, VerifyListsTheTwoDifferencesInCompTmp)
{
    std::vector<uint8_t> image = Pattern(4096);
    StartSimulator("--image " + WriteImage(image));
    std::copy(image.begin(), image.end(), TheBuffer().begin());
    // XOR with a nonzero value is certain to change the byte, whatever the pattern holds there.
    // The second change is in the chip's very last byte, so a scan that stops early would miss it.
    TheBuffer()[0x0010] ^= 0xFF;
    TheBuffer()[0x0FFF] ^= 0x01;
    uint16_t mark = ScanNotStarted;
    EXPECT_FALSE(CompareWithBuffer(link, true, mark));
    EXPECT_EQ(mark, 0) << "the caller shows COMP.TMP";
    std::vector<std::string> lines = DifferenceLines();
    // Two lines come before the differences, so the first difference is at index 2.
    ASSERT_EQ(lines.size(), 4u);
    // The buffer's byte is passed as a number, the chip's byte as two hex digits of text.
    EXPECT_EQ(lines[2], DifferenceLine(0x0010, TheBuffer()[0x0010], NumberToHex(image[0x0010], 2)));
    EXPECT_EQ(lines[3], DifferenceLine(0x0FFF, TheBuffer()[0x0FFF], NumberToHex(image[0x0FFF], 2)));
    EXPECT_EQ(lines[3].substr(0, 4), "0FFF");
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(LinkEndToEnd, BlankCheckNamesTheFirstByteThatIsNotBlank)
{
    std::vector<uint8_t> image(4096, 0xFF);
    // Address 0x41 lies in the second block, 0x40 to 0x7F. The check has to read two blocks and
    // then stop, which is why the log below holds exactly two OR commands before the closing OT.
    image[0x41] = 0x3C;
    StartSimulator("--image " + WriteImage(image));
    EXPECT_FALSE(BlankCheck(link, true));
    EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{"Processor not blank.\rFound byte 3C at address 0041"});
    std::vector<std::string> commands = Commands();
    EXPECT_EQ(commands, (std::vector<std::string>{"OT00A3", "OS030105", "OR03000001C4", "OR03004001C8", "OT00A3"}));
}

TEST_F(LinkEndToEnd, EraseLeavesABlankChip)
{
    StartSimulator("--image " + WriteImage(Pattern(4096)));
    // One answer is enough: only the first of the three messages is a question.
    user.answers = {CmYes};
    EXPECT_TRUE(EraseProcessor(link, true));
    EXPECT_TRUE(BlankCheck(link, true));
    EXPECT_EQ(user.MessageTexts(),
              (std::vector<std::string>{"Are you sure to erase ?", "Processor erased.", "Processor is blank."}));
}

TEST_F(LinkEndToEnd, AllLockBitsOfAnAT89C51AndTheirEffectOnReading)
{
    std::vector<uint8_t> image = Pattern(4096);
    StartSimulator("--image " + WriteImage(image));
    // The choice counts from zero: 2 sends the OL commands for bits 1, 2 and 3. In the AT89C2051
    // test below, choice 1 sends two.
    user.lockChoices = {2};
    LockBitsCommand(link);
    EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{"Lock bits set."});
    std::copy(image.begin(), image.end(), TheBuffer().begin());
    uint16_t mark = 0;
    EXPECT_FALSE(CompareWithBuffer(link, false, mark)) << "a locked chip no longer reads its contents";
    std::vector<std::string> log = Log();
    // The comparison adds entries of its own after the lock commands, so only a minimum is
    // required; it also guards the indexing up to log[4].
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log[2], "OL0301015F -> IO");
    EXPECT_EQ(log[3], "OL03020160 -> IO");
    EXPECT_EQ(log[4], "OL03030161 -> IO");
}

TEST_F(LinkEndToEnd, BothLockBitsOfAnAT89C2051)
{
    SelectProcessor("AT89C2051");
    StartSimulator("--chip AT89C2051");
    user.lockChoices = {1};
    LockBitsCommand(link);
    EXPECT_EQ(user.lockDialogs, std::vector<UserInterface::LockDialog>{UserInterface::LockDialog::Lock2051});
    EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{"Lock bits set."});
    std::vector<std::string> commands = Commands();
    // The first two commands are the identification and are skipped. Comparing all the rest also
    // shows that nothing is sent after the second lock bit.
    EXPECT_EQ(std::vector<std::string>(commands.begin() + 2, commands.end()),
              (std::vector<std::string>{FrameCommand("OL0201"), FrameCommand("OL0202")}));
}

TEST_F(LinkEndToEnd, AutoWithNoneProgramsAndVerifiesWithoutLocking)
{
    StartSimulator("--image " + WriteImage(Pattern(4096)));
    TheBuffer().fill(0x5A);
    // Yes starts the sequence and No declines the repeat; the answers are used in the order of the
    // questions.
    user.answers = {CmYes, CmNo};
    user.lockChoices = {3};
    AutoSequence(link);
    EXPECT_EQ(user.MessageTexts(),
              (std::vector<std::string>{"Are you sure to erase, write\r and verify ?", "Repeat AUTO again ?"}));
    std::vector<std::string> commands = Commands();
    // The chip starts with a pattern in it, so programming 0x5A can succeed only after this one
    // erase.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), FrameCommand("OZ03")), 1);
    EXPECT_EQ(
        std::count_if(commands.begin(), commands.end(), [](const std::string& c) { return c.rfind("OL", 0) == 0; }), 0);
    // 64 reads are one pass over 4096 bytes, the verification. A separate blank check by reading
    // would add to the count.
    EXPECT_EQ(
        std::count_if(commands.begin(), commands.end(), [](const std::string& c) { return c.rfind("OR", 0) == 0; }),
        64);
}

TEST_F(LinkEndToEnd, EscDuringBlockFiveOfAReading)
{
    StartSimulator();
    // The blank chip delivers 0xFF, so a buffer of zeros shows exactly how far the read got.
    TheBuffer().fill(0x00);
    // Esc is polled once for each block, and blocks count from 0, so the sixth poll belongs to
    // block 5. That block is still stored, up to index 5 * 64 + 63 = 383; index 384 keeps its
    // zero.
    user.PressEscAtPoll(6);
    EXPECT_FALSE(ReadProcessor(link, TheBuffer()));
    EXPECT_EQ(TheBuffer()[5 * 64 + 63], 0xFF);
    EXPECT_EQ(TheBuffer()[6 * 64], 0x00);
    EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{"Reading interrupted !"});
    std::vector<std::string> commands = Commands();
    ASSERT_EQ(commands.size(), 2u + 6u + 1u);
    EXPECT_EQ(commands.back(), "OT00A3");
}

TEST_F(LinkEndToEnd, EscDuringBlockTenOfProgramming)
{
    StartSimulator();
    TheBuffer().fill(0x77);
    // Poll 11 belongs to block 10, which is still written: its address is 10 * 64 = 0x0280, and
    // after the two identifying commands it is entry 12 of the log.
    user.PressEscAtPoll(11);
    EXPECT_FALSE(ProgramProcessor(link));
    EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{"Programming interrupted !"});
    std::vector<std::string> commands = Commands();
    ASSERT_EQ(commands.size(), 2u + 11u + 1u);
    EXPECT_EQ(commands[12].substr(0, 8), "OW030280");
}

TEST_F(LinkEndToEnd, ASilentProgrammerIsAskedAgainWithTheSameCommand)
{
    StartSimulator("--silent-after 4"); // OT, OS, blocks 0 and 1 answered
    // Yes causes the one repeat seen in the log, No gives up. The closing OT gets no reply either,
    // yet raises no third question.
    user.answers = {CmYes, CmNo};
    EXPECT_FALSE(ReadProcessor(link, TheBuffer()));
    EXPECT_EQ(user.MessageTexts(),
              (std::vector<std::string>{"No communication.\rTry again ?", "No communication.\rTry again ?"}));
    std::vector<std::string> log = Log();
    ASSERT_EQ(log.size(), 7u);
    EXPECT_EQ(log[4], "OR03008001CC -> (silent)");
    EXPECT_EQ(log[5], "OR03008001CC -> (silent)") << "Yes resends the same command";
    EXPECT_EQ(log[6], "OT00A3 -> (silent)") << "the closing exchange";
}

// A line that hangs up mid-read (an adapter pulled out) is no reply at once; Yes
// to "Try again ?" opens the port anew (here: a new simulator) and asks for the
// same block again.
TEST_F(LinkEndToEnd, ADisconnectDuringAReadEndsInTheQuestionAndTryAgainReopens)
{
    StartSimulator("--disconnect-after 5"); // gone after the reply to block 2
    // Yes, then No; the time of the first question is the time the hang-up took
    // (what follows it waits for a new simulator to start, as long as the machine
    // makes it).
    uint64_t askedAt = 0;
    // Zero in askedAt means that no question has come yet, so the virtual clock must be past zero
    // at the first one. The simulator started by the reopen inherits the same --disconnect-after 5
    // and hangs up too, which brings the second question.
    user.answerHook = [&](const std::string&, uint16_t) -> uint16_t {
        if (askedAt != 0)
            return CmNo;
        askedAt = clock.NowMs();
        return CmYes;
    };
    // Taken after the simulator has started, so its start-up does not count towards the limit.
    uint64_t start = clock.NowMs();
    EXPECT_FALSE(ReadProcessor(link, TheBuffer()));
    EXPECT_EQ(user.MessageTexts(),
              (std::vector<std::string>{"No communication.\rTry again ?", "No communication.\rTry again ?"}));
    EXPECT_LT(TicksFromMs(askedAt) - TicksFromMs(start), 90u) << "a hung-up line is not waited for";
    EXPECT_NE(link.Line.Port().LineErrors() & LineBreak, 0) << "the hang-up is a line error";
    std::vector<std::string> again = Commands(); // the log of the simulator the reopen started
    ASSERT_FALSE(again.empty());
    // Block 3 is at 3 * 64 = 0x00C0. Being first in the new log, it shows that the read resumes
    // without identifying the chip again.
    EXPECT_EQ(again.front(), FrameCommand("OR03" + NumberToHex(3 * 64, 4))) << "the block the line lost, asked again";
    link.Line.Close();
    EXPECT_TRUE(link.Line.Open()) << "the next open starts afresh";
    EXPECT_EQ(Identify(link), 64);
}

// What came before the line hung up has no line end: it is no reply.
TEST_F(LinkEndToEnd, ALineCutOffMidReplyIsNoReply)
{
    // The replies to OT and OS take 19 bytes, so 31 bytes of the block reply arrive before the
    // hang-up. No answer is scripted, and the single message shows that the user's default is not
    // Yes.
    StartSimulator("--disconnect-after-bytes 50"); // inside the reply to block 0
    EXPECT_FALSE(ReadProcessor(link, TheBuffer()));
    EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{"No communication.\rTry again ?"});
}

TEST_F(LinkEndToEnd, AShortReplyIsALengthFault)
{
    StartSimulator("--short-reply 3");
    EXPECT_FALSE(ReadProcessor(link, TheBuffer()));
    EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{"Communication failed.\rBlock length mismatched."});
    // The exchange is closed with OT even after a failed read.
    EXPECT_EQ(Commands().back(), "OT00A3");
}

TEST_F(LinkEndToEnd, AWrongBlockAddressStopsTheRead)
{
    // Bytes 1-19 are the replies to OT and OS; byte 25 is the last address digit of block 0.
    StartSimulator("--flip-byte 25");
    EXPECT_FALSE(ReadProcessor(link, TheBuffer()));
    // The altered byte leaves the reply's length intact, so the address comparison reports the
    // fault and not the length check.
    EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{"Invalid block address."});
}

TEST_F(LinkEndToEnd, ADroppedByteIsALengthFault)
{
    // Byte 60 lies in the data of block 0, behind the address that ends at byte 25, so the reply
    // is one character short.
    StartSimulator("--drop-byte 60");
    EXPECT_FALSE(ReadProcessor(link, TheBuffer()));
    EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{"Communication failed.\rBlock length mismatched."});
}

TEST_F(LinkEndToEnd, AWrongSignatureCanBeReadAnyway)
{
    // The selection stays at the AT89C51 from SetUp while the chip is another type. After Yes the
    // selection decides the size: 64 blocks are read, not the 128 of an AT89C52.
    StartSimulator("--chip AT89C52");
    user.answers = {CmYes};
    EXPECT_TRUE(ReadProcessor(link, TheBuffer()));
    EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{"Cannot verify processor type.\rContinue anyway ?"});
    std::vector<std::string> commands = Commands();
    EXPECT_EQ(
        std::count_if(commands.begin(), commands.end(), [](const std::string& c) { return c.rfind("OR", 0) == 0; }), 64)
        << "the selected type's size";
}

TEST_F(LinkEndToEnd, ProgrammingOverANonBlankCellNamesIt)
{
    std::vector<uint8_t> image(4096, 0xFF);
    // Address 0x123 is inside block 4, which starts at 0x100. The message has to name the cell
    // itself and not the start of its block.
    image[0x123] = 0x00;
    StartSimulator("--image " + WriteImage(image));
    TheBuffer().fill(0x12);
    EXPECT_FALSE(ProgramProcessor(link));
    EXPECT_EQ(user.MessageTexts(),
              std::vector<std::string>{"Programmer :\rCannot write at 0123.\r(Processor not blank)"});
    EXPECT_EQ(Commands().back(), "OT00A3");
}

TEST_F(LinkEndToEnd, AFiveVoltPartIsProgrammedWithTheFiveVoltParameter)
{
    SelectProcessor("AT89LV51");
    StartSimulator("--chip AT89LV51");
    TheBuffer().fill(0x01);
    EXPECT_TRUE(ProgramProcessor(link));
    // SetUp left the flag at 2, so the 0 was set during the operation. The write command
    // accordingly begins with OW01 where the other tests see OW03.
    EXPECT_EQ(link.Chip.VoltageFlag, 0);
    std::vector<std::string> commands = Commands();
    EXPECT_EQ(commands[1], "OS030105");
    EXPECT_EQ(commands[2].substr(0, 8), "OW010000");
}

TEST_F(LinkEndToEnd, TheSimulatorEndsWithThePortAndLeavesNoProcess)
{
    StartSimulator();
    EXPECT_EQ(Identify(link), 64);
    link.Line.Close();
    EXPECT_FALSE(link.Line.IsOpen());
    // waitpid sets errno only when it fails, so it is cleared first. With WNOHANG a child still
    // running would give 0 and an ended but unreaped one its pid; only -1 with ECHILD means there
    // are no children.
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "no child left to reap";
    EXPECT_EQ(errno, ECHILD);
}

// A line that hung up mid-read (an adapter pulled out and plugged in again) is
// opened anew by the next identification: "Try again" reaches the programmer.
TEST_F(LinkEndToEnd, ALineThatHungUpIsOpenedAgainByTheNextOperation)
{
    StartSimulator("--disconnect-after 5");
    user.answers = {CmNo};
    EXPECT_FALSE(ReadProcessor(link, TheBuffer()));
    EXPECT_TRUE(link.Line.LineLost());
    // Identify reopens the lost line and thereby starts a new simulator, so the arguments without
    // the disconnect must be in place before it.
    setenv("VEL52_SIM_ARGS", ("--fast --log " + logPath).c_str(), 1);
    // Drops the question from the failed read, so that the check below covers Identify alone.
    user.ClearRecord();
    EXPECT_EQ(Identify(link), 64);
    EXPECT_TRUE(user.messages.empty());
    EXPECT_FALSE(link.Line.LineLost());
}

TEST_F(LinkEndToEnd, AMissingSimulatorIsReported)
{
    // Replaces the path from SetUp, which works because the line has not been opened yet.
    setenv("VEL52_SIM", "/nonexistent/vel52-sim", 1);
    EXPECT_FALSE(link.Line.Open());
    EXPECT_EQ(link.Line.LastOpenStatus().Error, SerialOpenError::SimulatorMissing);
}

// The simulator on a pseudo-terminal of its own, opened as a serial device.
class LinkTerminal : public LinkEndToEnd {
protected:
    void SetUp() override
    {
        // The base comes first: it fills in logPath, and it sets VEL52_COM1 to "sim", which is
        // replaced below by the terminal's path.
        LinkEndToEnd::SetUp();
        simulator = testsupport::ChildProcess({SimulatorPath, "--fast", "--log", logPath},
                                              testsupport::ChildOptions().Out(testsupport::ChildStream::Pipe()));
        ASSERT_TRUE(simulator.Started()) << std::strerror(simulator.Error());
        pid = simulator.Pid();
        // The simulator prints the path of its terminal as its first line of output. Waiting for
        // it also makes sure that the terminal exists before a test opens it.
        path = simulator.ReadLine(std::chrono::seconds(30));
        ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
        setenv("VEL52_COM1", path.c_str(), 1);
        // Both port names lead to one device, so a second link context can compete for it.
        setenv("VEL52_COM2", path.c_str(), 1);
        // A lock directory inside the scratch directory keeps these tests away from the locks of
        // real programs.
        lockDir = scratch.Path() + "/lock";
        std::filesystem::create_directory(lockDir);
        setenv("VEL52_LOCK_DIR", lockDir.c_str(), 1);
        lockFile = lockDir + "/LCK..pts_" + path.substr(path.rfind('/') + 1); // /dev/pts/N locks as LCK..pts_N
    }
    // Closes the line while the simulator still runs and VEL52_LOCK_DIR is still set, since
    // closing also removes the lock file. GoogleTest calls this even after a failed ASSERT in
    // SetUp, so the line may never have been opened.
    void TearDown() override
    {
        link.Line.Close();
        unsetenv("VEL52_LOCK_DIR");
        simulator.Stop();
        LinkEndToEnd::TearDown();
    }
    // The pid is right-aligned in ten columns and followed by a newline: eleven characters and the
    // terminator, which fit in 16. The temporary stream closes at the end of its statement, so the
    // lock is complete on return.
    void WriteLock(pid_t holder) const
    {
        char text[16];
        std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(holder));
        std::ofstream(lockFile) << text;
    }
    testsupport::ChildProcess simulator;
    pid_t pid = -1; // the simulator's
    std::string path;
    std::string lockDir;
    std::string lockFile;
};

TEST_F(LinkTerminal, ATerminalDeviceCarriesTheProtocol)
{
    ASSERT_TRUE(link.Line.Open()) << link.Line.DescribeOpenFailure();
    EXPECT_TRUE(ReadProcessor(link, TheBuffer()));
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(LinkTerminal, ASecondOpenOfTheSamePortIsRefusedCleanly)
{
    ASSERT_TRUE(link.Line.Open());
    LinkContext second(TheBuffer(), &user); // COM2 leads to the same device
    EXPECT_FALSE(second.Line.Open());
    EXPECT_EQ(second.Line.LastOpenStatus().Error, SerialOpenError::Busy);
    EXPECT_NE(second.Line.DescribeOpenFailure().find(path), std::string::npos) << second.Line.DescribeOpenFailure();
    // Opening the device without a link context must meet the same refusal.
    SerialOpenResult direct = SerialDevice::OpenTerminal(path);
    EXPECT_EQ(direct.Device, nullptr);
    EXPECT_EQ(direct.Error, SerialOpenError::Busy);
    EXPECT_EQ(Identify(link), 64) << "the first open is not disturbed";
    link.Line.Close();
    EXPECT_TRUE(second.Line.Open()) << "released by the close";
}

// The lock file convention of the terminal programs: a live holder keeps the port
// busy (for root too), a dead one's lock is taken over, ours goes with the close.
TEST_F(LinkTerminal, AUucpLockOfALiveProgramMakesThePortBusy)
{
    WriteLock(pid); // the simulator: alive
    SerialOpenResult refused = SerialDevice::OpenTerminal(path);
    EXPECT_EQ(refused.Device, nullptr);
    EXPECT_EQ(refused.Error, SerialOpenError::Busy);
    EXPECT_NE(refused.Detail.find("locked by process " + std::to_string(pid)), std::string::npos) << refused.Detail;
    // The refused open must neither delete nor overwrite the lock file.
    EXPECT_NE(ReadWholeFile(lockFile).find(std::to_string(pid)), std::string::npos)
        << "another program's lock is left alone";
}

TEST_F(LinkTerminal, AStaleUucpLockIsTakenOverAndOursIsRemovedAfterUse)
{
    // Forking yields a pid that did belong to a process. The child leaves with _exit, so it
    // neither flushes the test program's copied output buffers nor runs its exit handlers.
    pid_t dead = fork();
    if (dead == 0)
        _exit(0);
    // Until it is reaped, an ended child still occupies its pid and would look alive to a check by
    // signal.
    waitpid(dead, nullptr, 0);
    WriteLock(dead);
    ASSERT_TRUE(link.Line.Open()) << link.Line.DescribeOpenFailure();
    char ours[16];
    // The same layout as in WriteLock, because the whole file is compared, padding and newline
    // included.
    std::snprintf(ours, sizeof ours, "%10d\n", static_cast<int>(getpid()));
    EXPECT_EQ(ReadWholeFile(lockFile), ours);
    EXPECT_EQ(Identify(link), 64);
    link.Line.Close();
    EXPECT_FALSE(std::filesystem::exists(lockFile));
}

TEST_F(LinkTerminal, OpenFailuresSayWhy)
{
    SerialOpenResult missing = SerialDevice::OpenTerminal("/dev/nonexistent-tty");
    EXPECT_EQ(missing.Error, SerialOpenError::NoSuchDevice);
    std::string plain = scratch.Path() + "/plain";
    // The temporary stream creates and closes the file in this statement. It exists but is an
    // ordinary file, so the open must report a different error from that for a missing path.
    std::ofstream(plain) << "x";
    EXPECT_EQ(SerialDevice::OpenTerminal(plain).Error, SerialOpenError::NotATerminal);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
