// The serial trace: what the line layer sends and receives, as a bug report
// shows it, over the fake line in virtual time.
#include "link/SerialTrace.h"
#include "tests/link/LinkFixture.h"

#include <thread>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// Checks the text trace that the line layer writes, one line for each line sent and each read. The
// trace is a single object shared by the whole process, so the fixture gives it the virtual clock
// and a file of its own before each test and detaches both afterwards. The tests then send and
// receive through the line layer and compare the file with the expected text.
class LinkSerialTrace : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        // The trace takes microseconds, hence the factor of 1000 and the six decimals in its
        // stamps.
        TheSerialTrace().SetClock([this] { return clock.NowMs() * 1000; });
        tracePath = scratch.Path() + "/line.trace";
        std::string error;
        ASSERT_TRUE(TheSerialTrace().OpenFile(tracePath, error)) << error;
    }
    void TearDown() override
    {
        // The trace outlives this fixture and its clock function holds `this`, so both are let go
        // before the base class is torn down.
        TheSerialTrace().Stop();
        TheSerialTrace().SetClock(nullptr);
        LinkTest::TearDown();
    }

    LinkTestDirectory scratch;
    std::string tracePath;
};

TEST_F(LinkSerialTrace, EveryLineSentAndReceivedWithTimeDirectionAndEscapes)
{
    ASSERT_TRUE(OpenPort("COM2"));
    link.Line.SendLine("OT00A3");
    line->Reply("IOVEL10", 10);
    std::string text;
    ASSERT_TRUE(link.Line.ReadLine(text, 9));
    line->Deliver("I\x01\\\xC3");
    EXPECT_FALSE(link.Line.ReadLine(text, 2)); // no line end: silence ends it
    EXPECT_FALSE(link.Line.ReadLine(text, 2)); // nothing at all

    // Written and flushed line by line: the file is complete while the trace
    // is still open.
    std::string trace = ReadWholeFile(tracePath);
    std::vector<std::string> lines;
    std::istringstream in(trace);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    ASSERT_EQ(lines.size(), 4u) << trace;
    EXPECT_EQ(lines[0], "0.000000 COM2 -> OT00A3\\r\\n");
    EXPECT_EQ(lines[1].substr(lines[1].find(' ')), " COM2 <- IOVEL10");
    EXPECT_NE(lines[1], "0.000000 COM2 <- IOVEL10") << "the reply came 10 ms later";
    EXPECT_EQ(lines[2].substr(lines[2].find(' ')), " COM2 <- I\\x01\\\\\\xC3 (incomplete: silence)");
    EXPECT_EQ(lines[3].substr(lines[3].find(' ')), " COM2 <- (incomplete: silence)");
    // Timestamps never go back.
    double previous = 0;
    for (const std::string& l : lines) {
        double stamp = std::stod(l.substr(0, l.find(' ')));
        EXPECT_GE(stamp, previous) << l;
        previous = stamp;
    }
}

TEST_F(LinkSerialTrace, TheMirrorGetsTheSameLinesAndStopEndsBoth)
{
    std::string mirrorPath = scratch.Path() + "/mirror";
    FILE* mirror = std::fopen(mirrorPath.c_str(), "w");
    ASSERT_NE(mirror, nullptr);
    TheSerialTrace().MirrorTo(mirror);
    ASSERT_TRUE(OpenPort());
    link.Line.SendLine("OS030105");
    TheSerialTrace().Stop();
    EXPECT_FALSE(TheSerialTrace().Active());
    link.Line.SendLine("OT00A3"); // after Stop: not traced
    std::fclose(mirror);
    EXPECT_EQ(ReadWholeFile(mirrorPath), ReadWholeFile(tracePath));
    EXPECT_EQ(ReadWholeFile(tracePath), "0.000000 COM1 -> OS030105\\r\\n\n");
}

// Each line names the port as the user gave it, the open says what it found of
// the device, and a read without a line end says why it ended: the trace of a
// gang tells its ports apart.
TEST_F(LinkSerialTrace, LinesNameTheirPortAndWhyAReadWasCut)
{
    openDetail = "/dev/ttyUSB0: low latency on";
    ASSERT_TRUE(OpenPort("ttyUSB0"));
    link.Line.SendLine("OT00A3");
    line->Deliver(std::string(400, 'U'), 1);
    std::string text;
    EXPECT_FALSE(link.Line.ReadLine(text, 9));
    link.Line.FlushInput();
    line->Deliver("IOV", 1, 100);
    EXPECT_FALSE(link.Line.ReadLine(text, 90));

    std::vector<std::string> lines;
    std::istringstream in(ReadWholeFile(tracePath));
    for (std::string l; std::getline(in, l);)
        lines.push_back(l.substr(l.find(' ') + 1));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "ttyUSB0 -- opened /dev/ttyUSB0: low latency on")
        << "whether the adapter runs at the line's pace";
    EXPECT_EQ(lines[1], "ttyUSB0 -> OT00A3\\r\\n");
    EXPECT_EQ(lines[2], "ttyUSB0 <- " + std::string(255, 'U') + " (cut: 277 characters without a line end)");
    EXPECT_EQ(lines[3], "ttyUSB0 <- IOV (cut: the rest did not follow within 0.5 s)");
}

// The label is the port the link talks on, so the program's trace follows the
// port the user chooses, and two links in one process keep theirs apart.
TEST_F(LinkSerialTrace, TheLabelIsThePortTheLinkTalksOn)
{
    ASSERT_TRUE(OpenPort("COM1"));
    link.Line.SendLine("OT");
    link.Line.Close();
    ASSERT_TRUE(OpenPort("COM2"));
    link.Line.SendLine("OT");

    LinkContext other(TheBuffer(), &user);
    other.Line.SetPortName("sim#2");
    ASSERT_TRUE(other.Line.Open(OpenedFake(std::make_shared<FakeLine>())));
    other.Line.SendLine("OT");
    link.Line.SendLine("OS");

    std::vector<std::string> lines;
    std::istringstream in(ReadWholeFile(tracePath));
    for (std::string l; std::getline(in, l);)
        lines.push_back(l.substr(l.find(' ') + 1));
    EXPECT_EQ(lines, (std::vector<std::string>{"COM1 -> OT\\r\\n", "COM2 -> OT\\r\\n", "sim#2 -> OT\\r\\n",
                                               "COM2 -> OS\\r\\n"}));
}

// Links on threads of their own write whole lines into one trace.
TEST(SerialTrace, LinesFromSeveralThreadsStayWhole)
{
    LinkTestDirectory scratch;
    std::string path = scratch.Path() + "/gang.trace";
    SerialTrace trace;
    std::string error;
    ASSERT_TRUE(trace.OpenFile(path, error)) << error;
    const std::string payload(120, 'x');
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&trace, &payload, t] {
            std::string name = "sim#" + std::to_string(t + 1);
            for (int i = 0; i < 200; ++i)
                trace.Sent(name, payload);
        });
    for (std::thread& thread : threads)
        thread.join();
    trace.Stop();
    std::istringstream in(ReadWholeFile(path));
    int count = 0;
    for (std::string l; std::getline(in, l); ++count) {
        std::istringstream fields(l);
        std::string stamp, port, arrow, text;
        fields >> stamp >> port >> arrow >> text;
        EXPECT_EQ(port.rfind("sim#", 0), 0u) << l;
        EXPECT_EQ(text, payload) << l;
    }
    EXPECT_EQ(count, 800);
}

TEST(SerialTrace, EscapesControlCharactersBackslashesAndHighBytes)
{
    EXPECT_EQ(SerialTrace::Escape("IOVEL10"), "IOVEL10");
    EXPECT_EQ(SerialTrace::Escape("a\r\n\t"), "a\\r\\n\\t");
    // The explicit length is needed because the text starts with a zero byte, at which a plain
    // literal would end.
    EXPECT_EQ(SerialTrace::Escape(std::string("\0\x1b\x7f\xff", 4)), "\\x00\\x1B\\x7F\\xFF");
    // Doubling the backslash keeps a literal \x in the data distinct from an escaped byte.
    EXPECT_EQ(SerialTrace::Escape("C:\\x"), "C:\\\\x");
}

TEST(SerialTrace, AFileThatCannotBeWrittenIsReported)
{
    SerialTrace trace;
    std::string error;
    EXPECT_FALSE(trace.OpenFile("/nonexistent-directory/line.trace", error));
    EXPECT_NE(error.find("/nonexistent-directory/line.trace"), std::string::npos) << error;
    EXPECT_FALSE(trace.Active());
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
