// The serial port's line rules and the line layer's framing, over a fake line in
// virtual time.
#include "tests/link/LinkFixture.h"

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// Checks the two serial layers over the fixture's fake line: the driver, which counts slots from 0
// and answers with statuses, and the line layer above it, which counts COM ports from 1 and mostly
// answers true or false. A test opens a port, schedules what the fake line delivers or refuses,
// and then calls the layer under test, whose waits use up virtual time instead of real time.
// Elapsed time can therefore be checked closely, usually in ticks. Where a test asks both layers
// about one line, slot 0 and COM 1 are the same port.
class LinkSerialLine : public LinkTest {};

// Ticks of the virtual clock since `startMs`.
uint64_t TicksSince(uint64_t startMs)
{
    return TicksFromMs(TheClock().NowMs()) - TicksFromMs(startMs);
}

TEST_F(LinkSerialLine, OpensThePortItIsNamedAt19200EightNOne)
{
    ASSERT_TRUE(OpenPort("COM2"));
    EXPECT_EQ(openedPort, "COM2");
    EXPECT_TRUE(link.Line.IsOpen());
    EXPECT_EQ(line->settings.Baud, 19200u);
    EXPECT_EQ(line->settings.DataBits, 8);
    EXPECT_EQ(line->settings.StopBits, 1);
    EXPECT_EQ(line->settings.Parity, 'N');
}

TEST_F(LinkSerialLine, OpeningAnOpenPortFailsAndChangesNothing)
{
    ASSERT_TRUE(OpenPort());
    EXPECT_FALSE(OpenPort());
    EXPECT_EQ(opens, 1);
    EXPECT_TRUE(link.Line.IsOpen());
    line->Reply("STILL");
    std::string text;
    EXPECT_TRUE(link.Line.ReadLine(text, 9));
    EXPECT_EQ(text, "STILL");
}

TEST_F(LinkSerialLine, OperationsOnAClosedPortFail)
{
    uint8_t byte = 0;
    EXPECT_FALSE(link.Line.GetByte(byte));
    EXPECT_FALSE(link.Line.PutByte('A'));
    EXPECT_EQ(link.Line.InputCount(), 0);
    link.Line.FlushInput();
    link.Line.Close();
    EXPECT_FALSE(link.Line.IsOpen());
}

TEST_F(LinkSerialLine, AClosedPortIsASilentLineUntilTheLimit)
{
    std::string text = "old";
    uint64_t start = clock.NowMs();
    EXPECT_FALSE(link.Line.ReadLine(text, 54));
    EXPECT_EQ(text, "");
    EXPECT_GT(TicksSince(start), 54u);
    EXPECT_LE(TicksSince(start), 56u);
}

TEST_F(LinkSerialLine, OpenFailuresKeepTheirReason)
{
    openError = SerialOpenError::Busy;
    EXPECT_FALSE(OpenPort());
    SerialOpenStatus status = link.Line.LastOpenStatus();
    EXPECT_EQ(status.Error, SerialOpenError::Busy);
    EXPECT_EQ(link.Line.DescribeOpenFailure(), "COM1: device busy (used by another program) (/dev/fake: refused)");
    openError = SerialOpenError::None;
    EXPECT_TRUE(OpenPort()) << "the next open starts afresh";
    EXPECT_EQ(link.Line.LastOpenStatus().Error, SerialOpenError::None);
}

TEST_F(LinkSerialLine, SendLineAppendsCrLf)
{
    ASSERT_TRUE(OpenPort());
    link.Line.SendLine("OT00A3");
    EXPECT_EQ(line->written, "OT00A3\r\n");
    link.Line.SendLine(std::string(300, 'X'));
    EXPECT_EQ(line->written.size(), 8u + 255u) << "text and line end hold at most 255 characters";
    EXPECT_EQ(line->written.substr(line->written.size() - 2), "\r\n");
}

TEST_F(LinkSerialLine, ALineArrivesWholeInSmallWrites)
{
    ASSERT_TRUE(OpenPort());
    line->writeRoom = 5;
    const std::string text = "OW00" + std::string(40, 'A') + "0123456789";
    link.Line.SendLine(text);
    EXPECT_EQ(line->written, text + "\r\n");
    EXPECT_EQ(link.Line.Port().LineErrors(), 0);
}

// A device that takes nothing (a stuck adapter) fills the 4096-byte transmit
// ring; the line that finds it full waits 2 s for room, then loses its rest.
TEST_F(LinkSerialLine, AStuckLineLosesTheRestOfALineAfterTwoSecondsAndSaysSo)
{
    ASSERT_TRUE(OpenPort());
    line->writeRoom = 0;
    const std::string full(SerialLineMax - 2, 'F');
    for (int i = 0; i < 16; ++i)
        link.Line.SendLine(full); // 16 x 255 = 4080 bytes, no wait
    const uint64_t start = TheClock().NowMs();
    link.Line.SendLine(std::string(40, 'A'));
    EXPECT_EQ(TheClock().NowMs() - start, 2000u) << "one wait for room for the whole line";
    EXPECT_TRUE(link.Line.Port().LineErrors() & LineOverrun);
    line->writeRoom = SIZE_MAX;
    link.Line.SendLine("B");
    ASSERT_EQ(line->written.size(), SerialPort::RingSize + 3) << "what the ring held goes out once the line moves";
    EXPECT_EQ(line->written.substr(4080, 16), std::string(16, 'A'));
    EXPECT_FALSE(link.Line.PutByte('x')) << "the overrun stays recorded; the byte goes all the same";
    EXPECT_EQ(line->written.substr(SerialPort::RingSize), "B\r\nx");
}

// One input and what ReadLine must make of it: `complete` is its return value, and `text` is
// checked even when that is false, because a partial line is handed back too. The name becomes
// part of the test's name, so it must be unique and made of letters and digits.
struct FramingCase {
    const char* name;
    std::string bytes;
    bool complete;
    std::string text;
};

class LinkLineFraming : public LinkSerialLine, public ::testing::WithParamInterface<FramingCase> {};

TEST_P(LinkLineFraming, YieldsTheTextBetweenLineEnds)
{
    ASSERT_TRUE(OpenPort());
    line->Deliver(GetParam().bytes, 1);
    std::string text;
    EXPECT_EQ(link.Line.ReadLine(text, 9), GetParam().complete);
    EXPECT_EQ(text, GetParam().text);
}

// The same bytes one at a time: a line end and its partner in different runs.
TEST_P(LinkLineFraming, YieldsTheSameTextWhenTheBytesComeOneByOne)
{
    ASSERT_TRUE(OpenPort());
    line->Deliver(GetParam().bytes, 1, 2);
    std::string text;
    EXPECT_EQ(link.Line.ReadLine(text, 9), GetParam().complete);
    EXPECT_EQ(text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkLineFraming,
                         ::testing::Values(FramingCase{"CrLf", "ABC\r\n", true, "ABC"},
                                           FramingCase{"LfCr", "ABC\n\r", true, "ABC"},
                                           FramingCase{"LoneCrDroppedWithItsPartner", "AB\rXC\r\n", true, "ABC"},
                                           FramingCase{"TwoCrsDroppedTogether", "AB\r\rC\n\r", true, "ABC"},
                                           FramingCase{"EmptyLine", "\r\n", true, ""},
                                           FramingCase{"NoLineEnd", "ABC", false, ""},
                                           FramingCase{"LoneCrThenSilence", "AB\r", true, "AB"},
                                           FramingCase{"LoneLfThenSilence", "AB\n", true, "AB"},
                                           FramingCase{"OnlyTheFirstLine", "ONE\r\nTWO\r\n", true, "ONE"}),
                         [](const ::testing::TestParamInfo<FramingCase>& info) { return info.param.name; });

// What follows a line's end waits for the next read, and a line longer than the
// text holds keeps its last 255 characters, however the bytes are cut into runs.
TEST_F(LinkSerialLine, LinesCutIntoRunsReadAsTheyWereSent)
{
    ASSERT_TRUE(OpenPort());
    std::string longLine;
    for (int i = 0; i < 270; ++i)
        longLine.push_back(static_cast<char>('a' + i % 26));
    line->Deliver("ONE\r", 1);
    line->Deliver("\nTW", 3);
    line->Deliver("O\r\n" + longLine.substr(0, 100), 3);
    line->Deliver(longLine.substr(100) + "\n\rREST", 3);
    std::string text;
    EXPECT_TRUE(link.Line.ReadLine(text, 9));
    EXPECT_EQ(text, "ONE");
    EXPECT_TRUE(link.Line.ReadLine(text, 9));
    EXPECT_EQ(text, "TWO");
    EXPECT_TRUE(link.Line.ReadLine(text, 9));
    EXPECT_EQ(text, longLine.substr(15));
    EXPECT_EQ(link.Line.InputCount(), 4u) << "REST stays in the ring";
}

// Twice the longest reply without a line end is a flood, not the programmer: the
// read ends there, however fast the bytes keep coming, with no reply, and so
// does every read after it while the flood goes on.
TEST_F(LinkSerialLine, AFloodWithoutLineEndIsNoReplyForEveryRead)
{
    ASSERT_TRUE(OpenPort());
    std::string bytes;
    for (int i = 0; i < 3000; ++i)
        bytes.push_back(static_cast<char>('A' + i % 26));
    line->Deliver(bytes, 1);
    std::string text;
    uint64_t start = clock.NowMs();
    for (int read = 0; read < 3; ++read) {
        text = "old";
        EXPECT_FALSE(link.Line.ReadLine(text, 90));
        EXPECT_EQ(text, "") << "read " << read;
        EXPECT_EQ(link.Line.LastReadEnd(), SerialReadEnd::TooLong);
    }
    EXPECT_LE(TicksSince(start), 2u);
}

// Once a reply has begun, its rest must follow within about half a second: a
// peer that drips bytes (a floating line, a wrong device) is no reply, however
// short its gaps are.
TEST_F(LinkSerialLine, ALineThatDripsIsNoReplyAboutHalfASecondAfterItsFirstByte)
{
    struct Drip {
        const char* name;
        std::string bytes;
        uint64_t gapMs;
        int limit;
    };
    const Drip drips[] = {
        {"a byte every 0.3 s", std::string(200, 'U'), 300, 90},
        {"a byte just inside the idle limit", std::string(200, 'A'), MsFromTicks(8), 9},
        {"a reply at a tenth of its speed", "IR0000FFFFFFFFFFFFFFFFFFFF\r\n", 30, 90},
    };
    for (const Drip& drip : drips) {
        SCOPED_TRACE(drip.name);
        ASSERT_TRUE(OpenPort());
        line->Deliver(drip.bytes, 1, drip.gapMs);
        std::string text;
        uint64_t start = clock.NowMs();
        EXPECT_FALSE(link.Line.ReadLine(text, drip.limit));
        EXPECT_EQ(text, "");
        EXPECT_EQ(link.Line.LastReadEnd(), SerialReadEnd::TooSlow);
        EXPECT_GT(TicksSince(start), SerialReplyRestTicks);
        EXPECT_LE(TicksSince(start), SerialReplyRestTicks + 2);
        link.Line.Close();
    }
}

// The first byte may take the whole idle limit (the programmer at work); a reply
// that then comes at the line's pace, or in an adapter's bursts, is whole.
TEST_F(LinkSerialLine, AReplyAfterALongPauseAtTheLinesPaceIsWhole)
{
    ASSERT_TRUE(OpenPort());
    std::string reply = "IR0000" + std::string(128, 'F') + "0000";
    line->Deliver(reply.substr(0, 70), MsFromTicks(80));
    line->Deliver(reply.substr(70) + "\r\n", MsFromTicks(80) + 40);
    uint64_t start = clock.NowMs();
    std::string text;
    EXPECT_TRUE(link.Line.ReadLine(text, 90));
    EXPECT_EQ(text, reply);
    EXPECT_GE(TicksSince(start), 80u);
}

// An interrupt (Ctrl-C, SIGTERM) counted while a read waits ends it a quarter of
// a second later on a quiet line, half a second once a reply has begun; a reply
// that comes within that time is still taken.
TEST_F(LinkSerialLine, AnInterruptEndsTheWaitForAReply)
{
    ASSERT_TRUE(OpenPort());
    unsigned count = 0;
    uint64_t start = clock.NowMs();
    link.Line.SetInterruptSource([&] { return clock.NowMs() - start > 1000 ? ++count : 0u; });
    std::string text;
    EXPECT_FALSE(link.Line.ReadLine(text, 90));
    link.Line.SetInterruptSource(nullptr);
    EXPECT_LT(TicksSince(start), 45u);
    count = 0;
    start = clock.NowMs();
    link.Line.SetInterruptSource([&] { return clock.NowMs() - start > 100 ? 1u : 0u; });
    line->Deliver("IOVEL10\r\n", 250);
    EXPECT_TRUE(link.Line.ReadLine(text, 90)) << "a reply that begins soon after the interrupt";
    EXPECT_EQ(text, "IOVEL10");
    // A reply that has begun may take half a second to its end.
    start = clock.NowMs();
    line->Deliver("IR0000", 50);
    line->Deliver(std::string(128, 'F') + "0000\r\n", 450);
    EXPECT_TRUE(link.Line.ReadLine(text, 90));
    EXPECT_EQ(text.size(), 138u);
    // Nothing at all: a quarter of a second after the interrupt.
    start = clock.NowMs();
    EXPECT_FALSE(link.Line.ReadLine(text, 90));
    EXPECT_LE(clock.NowMs() - start, 100 + MsFromTicks(SerialInterruptQuietTicks + 2));
    link.Line.SetInterruptSource(nullptr);
}

// Once the program is stopping, every read lasts about a second at most (the
// closing exchange of the stopped operation too), whatever the line does, and
// what it cut off is no reply.
TEST_F(LinkSerialLine, WhileStoppingEveryReadEndsWithinASecond)
{
    ASSERT_TRUE(OpenPort());
    link.Line.SetInterruptSource([] { return 1u; });
    line->Deliver("IOVEL10\r\n", 300);
    std::string reply;
    EXPECT_TRUE(link.Line.ReadLine(reply, 90)) << "a reply within the second is still taken";
    EXPECT_EQ(reply, "IOVEL10");
    struct Peer {
        const char* name;
        std::function<void()> start;
    };
    const Peer peers[] = {
        {"silent", [] {}},
        {"a byte every 0.3 s", [&] { line->Deliver(std::string(100, 'U'), 1, 300); }},
    };
    for (const Peer& peer : peers) {
        SCOPED_TRACE(peer.name);
        peer.start();
        std::string text;
        uint64_t start = clock.NowMs();
        EXPECT_FALSE(link.Line.ReadLine(text, 90));
        EXPECT_EQ(text, "");
        EXPECT_LE(TicksSince(start), SerialStoppingReadTicks + 2);
    }
    link.Line.SetInterruptSource(nullptr);
}

TEST_F(LinkSerialLine, SilenceGivesFalseAndAnEmptyTextAfterTheLimit)
{
    ASSERT_TRUE(OpenPort());
    std::string text = "old";
    uint64_t start = clock.NowMs();
    EXPECT_FALSE(link.Line.ReadLine(text, 9));
    EXPECT_EQ(text, "");
    EXPECT_GT(TicksSince(start), 9u);
    EXPECT_LE(TicksSince(start), 11u);
}

TEST_F(LinkSerialLine, AGapLongerThanTheLimitEndsTheLineWithoutAReply)
{
    ASSERT_TRUE(OpenPort());
    line->Deliver("AB", 1);
    line->Deliver("C\r\n", MsFromTicks(12));
    std::string text;
    EXPECT_FALSE(link.Line.ReadLine(text, 9));
    EXPECT_EQ(text, "");
}

// A lone line end after which the line falls quiet ends the line as its pair
// would, once the reply's time is up: every exchange takes it the same way.
TEST_F(LinkSerialLine, ALoneLineEndThenQuietEndsTheLineAfterTheRepliesTime)
{
    ASSERT_TRUE(OpenPort());
    line->Deliver("OK\r", 1);
    uint64_t start = clock.NowMs();
    std::string text;
    EXPECT_TRUE(link.Line.ReadLine(text, 90));
    EXPECT_EQ(text, "OK");
    EXPECT_LE(TicksSince(start), SerialReplyRestTicks + 2);
    // A partner that comes late, but in the reply's time, is taken with it.
    line->Deliver("OK\r", 1);
    line->Deliver("\n", MsFromTicks(5));
    EXPECT_TRUE(link.Line.ReadLine(text, 9));
    EXPECT_EQ(text, "OK");
    EXPECT_EQ(link.Line.InputCount(), 0u);
}

// Bytes that find the 4096-byte receive ring full (a flood nobody reads) are
// dropped, and the overflow stays recorded until the port is closed: every byte
// taken or queued then reports it, while the data still flow.
TEST_F(LinkSerialLine, AFullReceiveRingDropsBytesAndRecordsTheOverflow)
{
    ASSERT_TRUE(OpenPort());
    std::string flood(SerialPort::RingSize + 4, 'U');
    flood[0] = '0';
    flood[1] = '1';
    line->Deliver(flood);
    EXPECT_EQ(link.Line.InputCount(), SerialPort::RingSize);
    EXPECT_TRUE(link.Line.Port().Overflowed());
    uint8_t byte = 0;
    EXPECT_FALSE(link.Line.GetByte(byte)) << "the byte is delivered all the same";
    EXPECT_EQ(byte, '0');
    EXPECT_FALSE(link.Line.GetByte(byte));
    EXPECT_EQ(byte, '1');
    EXPECT_FALSE(link.Line.PutByte('x'));
    EXPECT_EQ(line->written, "x");
    link.Line.Close();
    ASSERT_TRUE(OpenPort());
    EXPECT_TRUE(link.Line.PutByte('x')) << "a new open starts with a clean record";
}

TEST_F(LinkSerialLine, FlushInputDropsWhatHasArrived)
{
    ASSERT_TRUE(OpenPort());
    line->Deliver("STALE\r\n");
    EXPECT_EQ(link.Line.InputCount(), 7);
    link.Line.FlushInput();
    EXPECT_EQ(link.Line.InputCount(), 0);
    line->Reply("FRESH");
    std::string text;
    EXPECT_TRUE(link.Line.ReadLine(text, 9));
    EXPECT_EQ(text, "FRESH");
}

TEST_F(LinkSerialLine, ClosingReleasesTheDevice)
{
    ASSERT_TRUE(OpenPort());
    line->Deliver("X");
    EXPECT_EQ(link.Line.InputCount(), 1);
    link.Line.Close();
    EXPECT_FALSE(link.Line.IsOpen());
    EXPECT_TRUE(line->destroyed) << "closing releases the device";
    EXPECT_EQ(link.Line.InputCount(), 0);
}

// A device that hung up (an adapter pulled out, the simulator gone) sends nothing
// more: the read ends at once.
TEST_F(LinkSerialLine, AHungUpLineEndsTheReadAtOnceAndRecordsALineError)
{
    ASSERT_TRUE(OpenPort());
    line->hungUp = true;
    std::string text;
    uint64_t start = clock.NowMs();
    EXPECT_FALSE(link.Line.ReadLine(text, 90));
    EXPECT_LE(TicksSince(start), 1u);
    EXPECT_EQ(link.Line.LastReadEnd(), SerialReadEnd::LineLost);
    uint8_t byte = 0;
    start = clock.NowMs();
    EXPECT_FALSE(link.Line.GetByte(byte)) << "a take without deadline on a dead line must not wait for ever";
    EXPECT_EQ(clock.NowMs(), start);
    EXPECT_EQ(link.Line.Port().LineErrors() & LineBreak, LineBreak);
}

TEST_F(LinkSerialLine, SettingsTheDeviceRefusesFailTheOpen)
{
    line->refuseSettings = true;
    EXPECT_FALSE(OpenPort());
    EXPECT_FALSE(link.Line.IsOpen());
    EXPECT_TRUE(line->destroyed);
    EXPECT_EQ(link.Line.LastOpenStatus().Error, SerialOpenError::Failed);
}

TEST_F(LinkSerialLine, TheLinksEndClosesItsPort)
{
    {
        LinkContext own(TheBuffer(), &user);
        ASSERT_TRUE(own.Line.Open(OpenedFake(line)));
        EXPECT_FALSE(line->destroyed);
    }
    EXPECT_TRUE(line->destroyed);
}

} // namespace

namespace {

// Why a port cannot be opened goes into a message box of three lines of 31
// characters, the last of them "Try again ?": every reason fits in two.
TEST_F(LinkSerialLine, EveryReasonAPortCannotBeOpenedFitsBesideTheQuestion)
{
    const SerialOpenError errors[] = {
        SerialOpenError::NoSuchDevice, SerialOpenError::PermissionDenied, SerialOpenError::Busy,
        SerialOpenError::NotATerminal, SerialOpenError::SimulatorMissing, SerialOpenError::Failed};
    for (SerialOpenError error : errors) {
        openError = error;
        EXPECT_FALSE(OpenPort());
        std::string problem = link.Line.OpenProblem();
        SCOPED_TRACE(problem);
        std::vector<std::string> lines;
        for (size_t start = 0;;) {
            size_t end = problem.find('\r', start);
            lines.push_back(problem.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        EXPECT_LE(lines.size(), 2u);
        for (const std::string& line : lines)
            EXPECT_LE(line.size(), 31u) << line;
    }
    openError = SerialOpenError::None;
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
