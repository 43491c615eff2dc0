// The driver's statuses and the line layer's framing, over a fake line in
// virtual time.
#include "tests/link/LinkFixture.h"

namespace {

class LinkSerialLine : public LinkTest {};

// Ticks of the virtual clock since `startMs`.
uint64_t TicksSince(uint64_t startMs) { return TicksFromMs(TheClock().NowMs()) - TicksFromMs(startMs); }

TEST_F(LinkSerialLine, OpensComPortsOnTheirSlotsAt19200EightNOne)
{
    ASSERT_TRUE(OpenPort(2));
    EXPECT_EQ(openedSlot, 1);
    EXPECT_TRUE(link.Line.IsOpen(2));
    EXPECT_EQ(line->settings.Baud, 19200u);
    EXPECT_EQ(line->settings.DataBits, 8);
    EXPECT_EQ(line->settings.StopBits, 1);
    EXPECT_EQ(line->settings.Parity, 'N');
    EXPECT_EQ(link.Line.Driver().Params(1), 0x0103);
}

TEST_F(LinkSerialLine, OpeningAnOpenPortAnswersFourAndChangesNothing)
{
    ASSERT_TRUE(OpenPort());
    EXPECT_FALSE(OpenPort());
    EXPECT_EQ(link.Line.Driver().LastStatus(0), SerialStatus::AlreadyOpen);
    EXPECT_EQ(opens, 1);
    EXPECT_TRUE(link.Line.IsOpen(1));
    line->Reply("STILL");
    std::string text;
    EXPECT_TRUE(link.Line.ReadLine(1, text, 9));
    EXPECT_EQ(text, "STILL");
}

TEST_F(LinkSerialLine, RingsShorterThanSixteenBytesAreRefused)
{
    SerialDriver& driver = link.Line.Driver();
    EXPECT_EQ(driver.Open(0, 0, 15, 4096), SerialStatus::BadArgument);
    EXPECT_EQ(driver.Open(0, 0, 4096, 15), SerialStatus::BadArgument);
    EXPECT_EQ(opens, 0) << "a refused open must not touch the device";
    EXPECT_FALSE(link.Line.Open(1, LineParams::BaudIndex19200, 15, 4096));
    EXPECT_EQ(driver.Open(0, 0, 16, 16), SerialStatus::Done);
}

TEST_F(LinkSerialLine, SlotsAndInterruptLinesOutOfRangeAreRefused)
{
    SerialDriver& driver = link.Line.Driver();
    EXPECT_EQ(driver.Open(8, 0, 4096, 4096), SerialStatus::BadSlot);
    EXPECT_EQ(driver.Open(0, 0x8000, 4096, 4096), SerialStatus::BadArgument);
    EXPECT_FALSE(link.Line.Open(9, LineParams::BaudIndex19200, 4096, 4096));
    EXPECT_FALSE(link.Line.Open(0, LineParams::BaudIndex19200, 4096, 4096));
}

TEST_F(LinkSerialLine, OperationsOnAClosedPortAnswerThree)
{
    SerialDriver& driver = link.Line.Driver();
    uint8_t byte = 0;
    EXPECT_EQ(driver.Queue(0, 'A'), SerialStatus::NotOpen);
    EXPECT_EQ(driver.Take(0, byte), SerialStatus::NotOpen);
    EXPECT_EQ(driver.Close(0, 0), SerialStatus::NotOpen);
    EXPECT_FALSE(link.Line.GetByte(1, byte));
    EXPECT_FALSE(link.Line.PutByte(1, 'A'));
}

TEST_F(LinkSerialLine, AClosedPortIsASilentLineUntilTheLimit)
{
    std::string text = "old";
    uint64_t start = clock.NowMs();
    EXPECT_FALSE(link.Line.ReadLine(1, text, 54));
    EXPECT_EQ(text, "");
    EXPECT_GT(TicksSince(start), 54u);
    EXPECT_LE(TicksSince(start), 56u);
}

TEST_F(LinkSerialLine, OpenFailuresKeepTheirReason)
{
    openError = SerialOpenError::Busy;
    EXPECT_FALSE(OpenPort(1));
    SerialOpenStatus status = link.Line.LastOpenStatus(1);
    EXPECT_EQ(status.DriverStatus, SerialStatus::NoUart);
    EXPECT_EQ(status.Error, SerialOpenError::Busy);
    EXPECT_NE(link.Line.DescribeOpenFailure(1).find("busy"), std::string::npos) << link.Line.DescribeOpenFailure(1);
    openError = SerialOpenError::None;
    EXPECT_TRUE(OpenPort(1)) << "the next open starts afresh";
}

TEST_F(LinkSerialLine, NotEnoughHeapForTheRingsFailsWithoutOpening)
{
    Memory::SetLimit(8000);
    EXPECT_FALSE(OpenPort());
    Memory::SetLimit(-1);
    EXPECT_EQ(opens, 0);
    EXPECT_FALSE(link.Line.IsOpen(1));
}

TEST_F(LinkSerialLine, SendLineAppendsCrLf)
{
    ASSERT_TRUE(OpenPort());
    link.Line.SendLine(1, "OT00A3");
    EXPECT_EQ(line->written, "OT00A3\r\n");
    link.Line.SendLine(1, std::string(300, 'X'));
    EXPECT_EQ(line->written.size(), 8u + 255u) << "text and line end hold at most 255 characters";
    EXPECT_EQ(line->written.substr(line->written.size() - 2), "\r\n");
}

TEST_F(LinkSerialLine, ALineLongerThanTheTransmitRingArrivesWholeInSmallWrites)
{
    SerialDriver& driver = link.Line.Driver();
    ASSERT_EQ(driver.Open(0, 0, 16, 16), SerialStatus::Done);
    line->writeRoom = 5;
    const std::string text = "OW00" + std::string(40, 'A') + "0123456789";
    link.Line.SendLine(1, text);
    EXPECT_EQ(line->written, text + "\r\n");
    EXPECT_EQ(driver.LineErrors(0), 0);
}

TEST_F(LinkSerialLine, AStuckLineLosesTheRestOfALineAfterTwoSecondsAndSaysSo)
{
    SerialDriver& driver = link.Line.Driver();
    ASSERT_EQ(driver.Open(0, 0, 16, 16), SerialStatus::Done);
    line->writeRoom = 0;
    const uint64_t start = TheClock().NowMs();
    link.Line.SendLine(1, std::string(40, 'A'));
    EXPECT_EQ(TheClock().NowMs() - start, 2000u) << "one wait for room for the whole line";
    EXPECT_TRUE(driver.LineErrors(0) & LineOverrun);
    line->writeRoom = SIZE_MAX;
    EXPECT_EQ(driver.Send(0) & SerialStatus::LineError, SerialStatus::LineError);
    EXPECT_EQ(line->written, std::string(16, 'A')) << "what the ring held goes out once the line moves";
}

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
    EXPECT_EQ(link.Line.ReadLine(1, text, 9), GetParam().complete);
    EXPECT_EQ(text, GetParam().text);
}

// The same bytes one at a time: a line end and its partner in different runs.
TEST_P(LinkLineFraming, YieldsTheSameTextWhenTheBytesComeOneByOne)
{
    ASSERT_TRUE(OpenPort());
    line->Deliver(GetParam().bytes, 1, 2);
    std::string text;
    EXPECT_EQ(link.Line.ReadLine(1, text, 9), GetParam().complete);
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
    EXPECT_TRUE(link.Line.ReadLine(1, text, 9));
    EXPECT_EQ(text, "ONE");
    EXPECT_TRUE(link.Line.ReadLine(1, text, 9));
    EXPECT_EQ(text, "TWO");
    EXPECT_TRUE(link.Line.ReadLine(1, text, 9));
    EXPECT_EQ(text, longLine.substr(15));
    EXPECT_EQ(link.Line.InputCount(1), 4u) << "REST stays in the ring";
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
        EXPECT_FALSE(link.Line.ReadLine(1, text, 90));
        EXPECT_EQ(text, "") << "read " << read;
        EXPECT_EQ(link.Line.LastReadEnd(1), SerialReadEnd::TooLong);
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
        EXPECT_FALSE(link.Line.ReadLine(1, text, drip.limit));
        EXPECT_EQ(text, "");
        EXPECT_EQ(link.Line.LastReadEnd(1), SerialReadEnd::TooSlow);
        EXPECT_GT(TicksSince(start), SerialReplyRestTicks);
        EXPECT_LE(TicksSince(start), SerialReplyRestTicks + 2);
        link.Line.Close(1);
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
    EXPECT_TRUE(link.Line.ReadLine(1, text, 90));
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
    EXPECT_FALSE(link.Line.ReadLine(1, text, 90));
    link.Line.SetInterruptSource(nullptr);
    EXPECT_LT(TicksSince(start), 45u);
    count = 0;
    start = clock.NowMs();
    link.Line.SetInterruptSource([&] { return clock.NowMs() - start > 100 ? 1u : 0u; });
    line->Deliver("IOVEL10\r\n", 250);
    EXPECT_TRUE(link.Line.ReadLine(1, text, 90)) << "a reply that begins soon after the interrupt";
    EXPECT_EQ(text, "IOVEL10");
    // A reply that has begun may take half a second to its end.
    start = clock.NowMs();
    line->Deliver("IR0000", 50);
    line->Deliver(std::string(128, 'F') + "0000\r\n", 450);
    EXPECT_TRUE(link.Line.ReadLine(1, text, 90));
    EXPECT_EQ(text.size(), 138u);
    // Nothing at all: a quarter of a second after the interrupt.
    start = clock.NowMs();
    EXPECT_FALSE(link.Line.ReadLine(1, text, 90));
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
    EXPECT_TRUE(link.Line.ReadLine(1, reply, 90)) << "a reply within the second is still taken";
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
        EXPECT_FALSE(link.Line.ReadLine(1, text, 90));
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
    EXPECT_FALSE(link.Line.ReadLine(1, text, 9));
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
    EXPECT_FALSE(link.Line.ReadLine(1, text, 9));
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
    EXPECT_TRUE(link.Line.ReadLine(1, text, 90));
    EXPECT_EQ(text, "OK");
    EXPECT_LE(TicksSince(start), SerialReplyRestTicks + 2);
    // A partner that comes late, but in the reply's time, is taken with it.
    line->Deliver("OK\r", 1);
    line->Deliver("\n", MsFromTicks(5));
    EXPECT_TRUE(link.Line.ReadLine(1, text, 9));
    EXPECT_EQ(text, "OK");
    EXPECT_EQ(link.Line.InputCount(1), 0u);
}

TEST_F(LinkSerialLine, AFullReceiveRingDropsBytesAndReportsEightyHex)
{
    SerialDriver& driver = link.Line.Driver();
    ASSERT_EQ(driver.Open(0, 0, 16, 16), SerialStatus::Done);
    line->Deliver("0123456789ABCDEFGHIJ");
    uint16_t count = 0;
    EXPECT_EQ(driver.Count(0, count), SerialStatus::Done);
    EXPECT_EQ(count, 16);
    EXPECT_TRUE(driver.Overflowed(0));
    uint8_t byte = 0;
    EXPECT_EQ(driver.Take(0, byte), SerialStatus::LineError) << "the byte is delivered all the same";
    EXPECT_EQ(byte, '0');
    EXPECT_FALSE(link.Line.GetByte(1, byte));
    EXPECT_EQ(byte, '1');
    EXPECT_EQ(driver.Queue(0, 'x'), SerialStatus::LineError);
    EXPECT_EQ(driver.Close(0, 0), SerialStatus::Done);
    ASSERT_EQ(driver.Open(0, 0, 16, 16), SerialStatus::Done);
    EXPECT_EQ(driver.Queue(0, 'x'), SerialStatus::Done) << "a new open starts with a clean record";
}

TEST_F(LinkSerialLine, FlushInputDropsWhatHasArrived)
{
    ASSERT_TRUE(OpenPort());
    line->Deliver("STALE\r\n");
    EXPECT_EQ(link.Line.InputCount(1), 7);
    link.Line.FlushInput(1);
    EXPECT_EQ(link.Line.InputCount(1), 0);
    line->Reply("FRESH");
    std::string text;
    EXPECT_TRUE(link.Line.ReadLine(1, text, 9));
    EXPECT_EQ(text, "FRESH");
}

TEST_F(LinkSerialLine, CloseRefusingInputKeepsThePortOpenWhileBytesWait)
{
    SerialDriver& driver = link.Line.Driver();
    ASSERT_TRUE(OpenPort());
    line->Deliver("X");
    EXPECT_EQ(driver.Close(0, CloseRefuseInput), SerialStatus::InputNotEmpty);
    EXPECT_TRUE(link.Line.IsOpen(1));
    link.Line.Close(1);
    EXPECT_FALSE(link.Line.IsOpen(1));
    EXPECT_TRUE(line->destroyed) << "closing releases the device";
}

// A device that hung up (an adapter pulled out, the simulator gone) sends nothing
// more: the read ends at once.
TEST_F(LinkSerialLine, AHungUpLineEndsTheReadAtOnceAndRecordsALineError)
{
    ASSERT_TRUE(OpenPort());
    line->hungUp = true;
    std::string text;
    uint64_t start = clock.NowMs();
    EXPECT_FALSE(link.Line.ReadLine(1, text, 90));
    EXPECT_LE(TicksSince(start), 1u);
    EXPECT_EQ(link.Line.LastReadEnd(1), SerialReadEnd::LineLost);
    uint8_t byte = 0;
    EXPECT_EQ(link.Line.Driver().Take(0, byte), SerialStatus::TimedOut | SerialStatus::LineError)
        << "a take without deadline on a dead line must not wait for ever";
    EXPECT_EQ(link.Line.Driver().LineErrors(0) & LineBreak, LineBreak);
}

TEST_F(LinkSerialLine, SettingsTheDeviceRefusesFailTheOpen)
{
    line->refuseSettings = true;
    EXPECT_FALSE(OpenPort());
    EXPECT_FALSE(link.Line.IsOpen(1));
    EXPECT_TRUE(line->destroyed);
    EXPECT_EQ(link.Line.Driver().SetLineParams(0, 0x01E3), SerialStatus::BadArgument) << "baud index 15 does not exist";
}

TEST_F(LinkSerialLine, RemoveClosesEveryPort)
{
    ASSERT_TRUE(OpenPort(1));
    ASSERT_TRUE(OpenPort(2));
    EXPECT_EQ(link.Line.Driver().OpenCount(), 2);
    link.Line.CloseAll();
    EXPECT_EQ(link.Line.Driver().OpenCount(), 0);
}

} // namespace

namespace {

// Why a port cannot be opened goes into a message box of three lines of 31
// characters, the last of them "Try again ?": every reason fits in two.
TEST_F(LinkSerialLine, EveryReasonAPortCannotBeOpenedFitsBesideTheQuestion)
{
    const SerialOpenError errors[] = {SerialOpenError::NoSuchDevice, SerialOpenError::PermissionDenied, SerialOpenError::Busy,
        SerialOpenError::NotATerminal, SerialOpenError::SimulatorMissing, SerialOpenError::Failed};
    for (SerialOpenError error : errors) {
        openError = error;
        EXPECT_FALSE(OpenPort());
        std::string problem = link.Line.OpenProblem(1);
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
