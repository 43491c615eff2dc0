// The gang's display on a fake terminal: the escape sequences it writes, the
// screen they leave (messages above, one line per port, the cursor below), and
// port threads updating it at once without mixing their sequences.
#include "cli/GangDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// Plays the output on an endless screen: text, CR, LF (as the terminal's line
// discipline shows it), cursor up and down, erase to the end of the line and of
// the screen. Anything else, or a move off the written rows, is an error.
class FakeTerminal {
public:
    // The whole output is played during construction, so Rows, Row, Col and Error hold the end
    // state as soon as the object exists.
    explicit FakeTerminal(const std::string& output) { Play(output); }

    std::vector<std::string> Rows;
    // Row must stay a valid index into Rows: Play adds the first row, NewLine adds one when it
    // steps past the end, and Escape turns down moves outside the written rows.
    size_t Row = 0;
    size_t Col = 0;
    std::string Error;

private:
    void Play(const std::string& output)
    {
        Rows.emplace_back();
        // The loop stops at the first error, so Error names the first thing that went wrong and
        // the rows stay as they were then.
        for (size_t i = 0; i < output.size() && Error.empty(); ++i) {
            char c = output[i];
            if (c == '\x1b')
                i = Escape(output, i);
            else if (c == '\r')
                Col = 0;
            else if (c == '\n')
                NewLine();
            else if (static_cast<unsigned char>(c) < 0x20)
                Error = "a control character";
            else
                Put(c);
        }
    }

    // On a row already written, a line feed only moves the cursor down and keeps the text there; a
    // row is added only below the last one.
    void NewLine()
    {
        Col = 0;
        if (++Row == Rows.size())
            Rows.emplace_back();
    }

    // A column here is one byte, so a UTF-8 letter of two bytes takes two columns. Rows still
    // compare correctly as byte strings.
    void Put(char c)
    {
        std::string& row = Rows[Row];
        // Cursor up and down keep Col, so it can lie past the end of a shorter row. The gap is
        // filled with blanks: "ab" with Col 5 grows to six characters before the new one is
        // stored.
        if (row.size() <= Col)
            row.resize(Col + 1, ' ');
        row[Col++] = c;
    }

    // Returns the index of the last character used, not the one after it, because the loop in Play
    // steps on by itself.
    size_t Escape(const std::string& output, size_t at)
    {
        size_t i = at + 1;
        if (i >= output.size() || output[i] != '[') {
            Error = "an escape without '['";
            return i;
        }
        size_t count = 0;
        bool digits = false;
        // The first ++i passes the '['. For "\x1b[2A" the loop reads 2 into count and stops on the
        // 'A', which becomes the command.
        while (++i < output.size() && std::isdigit(static_cast<unsigned char>(output[i]))) {
            count = count * 10 + static_cast<size_t>(output[i] - '0');
            digits = true;
        }
        // Output that ends inside a sequence gives '\0', which matches no command and ends up as
        // an unknown escape.
        char command = i < output.size() ? output[i] : '\0';
        // A real terminal takes a missing or zero count as 1; here the count must be written out.
        if ((command == 'A' || command == 'B') && (!digits || count == 0))
            Error = "a cursor move without its count";
        else if (command == 'A' && count > Row)
            Error = "up beyond the first row";
        else if (command == 'A')
            Row -= count;
        else if (command == 'B' && Row + count >= Rows.size())
            Error = "down beyond the last row";
        else if (command == 'B')
            Row += count;
        else if (command == 'K' && !digits)
            Rows[Row].resize(std::min(Rows[Row].size(), Col));
        else if (command == 'J' && !digits) {
            // The min matters when Col is past the end of the row: a plain resize to Col would
            // lengthen the row with NUL characters instead of erasing.
            Rows[Row].resize(std::min(Rows[Row].size(), Col));
            Rows.resize(Row + 1);
        } else
            Error = std::string("an unknown escape ending in '") + command + "'";
        return i;
    }
};

// Output that leaves the display in order ends with the cursor at the start of an empty row below
// the port lines. That row is checked and then dropped, so callers compare visible text only.
std::vector<std::string> Screen(const std::string& output)
{
    FakeTerminal terminal(output);
    EXPECT_EQ(terminal.Error, "") << output;
    EXPECT_EQ(terminal.Row, terminal.Rows.size() - 1) << "the cursor is not on the last row";
    EXPECT_EQ(terminal.Col, 0U);
    EXPECT_EQ(terminal.Rows.back(), "") << "the cursor is not below the region";
    terminal.Rows.pop_back();
    return terminal.Rows;
}

using Rows = std::vector<std::string>;

TEST(GangDisplay, DrawsOneLinePerPortAndRewritesOnlyTheLineThatChanged)
{
    std::ostringstream out;
    GangDisplay display(out, out, {"sim#1", "sim#2", "ttyUSB0"}, 80);
    EXPECT_EQ(out.str(), "sim#1    ...\x1b[K\nsim#2    ...\x1b[K\nttyUSB0  ...\x1b[K\n");
    // Emptying the stream makes the next comparison see only what the following call writes.
    out.str("");
    display.Progress(1, "Programming", 45);
    // The cursor rests below three lines, so port 1 is 3 - 1 = 2 rows up, and the same 2 rows lead
    // back down.
    EXPECT_EQ(out.str(), "\x1b[2A\rsim#2    Programming  45%\x1b[K\x1b[2B\r");
    out.str("");
    display.Progress(1, "Programming", 45);
    EXPECT_EQ(out.str(), "") << "an unchanged line is not drawn again";
    display.Progress(2, "Verifying", 100);
    display.ChipDone(2, "passed, serial 7, 1.5 s");
    // The first drawing was emptied from out, so it is put back by hand; without it the first move
    // up would leave the screen. The 45% update was emptied too, which is why sim#2 still shows
    // its dots.
    EXPECT_EQ(
        Screen("sim#1    ...\nsim#2    ...\nttyUSB0  ...\n" + out.str()),
        (Rows{"sim#1    ...", "sim#2    ...", "ttyUSB0  Verifying   100%  1 chip, last: passed, serial 7, 1.5 s"}));
}

TEST(GangDisplay, MessagesAndResultsScrollAboveTheRegion)
{
    std::ostringstream out;
    // Both streams write into one string buffer, so the text lies there in the order of the calls,
    // as on a shared terminal.
    std::ostream results(out.rdbuf()); // standard output on the same terminal
    {
        GangDisplay display(out, results, {"a", "b"}, 80);
        display.Progress(0, "Erasing", 10);
        display.Message("[a] Error: No answer from programmer.");
        display.Result("[b] CRC-32 0x12345678");
        display.Progress(1, "Reading", 7);
        display.Finish(0, "FAILED (no communication, exit code 3)");
        display.Message("Summary a: FAILED");
    }
    // The display is gone by now, so whatever its destructor writes is checked as well. Messages
    // keep the order of the calls, though port updates came between them.
    EXPECT_EQ(Screen(out.str()),
              (Rows{"[a] Error: No answer from programmer.", "[b] CRC-32 0x12345678", "Summary a: FAILED",
                    "a  FAILED (no communication, exit code 3)", "b  Reading       7%"}));
}

TEST(GangDisplay, AMessageOfSeveralLinesLeavesNothingOfTheRegionBehind)
{
    std::ostringstream out;
    GangDisplay display(out, out, {"a", "b"}, 80);
    display.Progress(0, "Erasing", 10);
    display.Progress(1, "Erasing", 20);
    // The message has three lines and the region two, so the region moves from rows 0 and 1 to
    // rows 3 and 4. The old port lines are longer than the message lines, and a missing erase
    // would leave their ends visible.
    display.Message("line one\nline two\nline three");
    EXPECT_EQ(Screen(out.str()),
              (Rows{"line one", "line two", "line three", "a  Erasing      10%", "b  Erasing      20%"}));
}

TEST(GangDisplay, LinesAreClippedToTheTerminalWidth)
{
    std::ostringstream out;
    GangDisplay display(out, out, {"sim#1", "sim#2"}, 30);
    display.ChipDone(0, "FAILED (differences, exit code 5), serial 100000, 12.5 s");
    display.Progress(1, "Programování", 50); // UTF-8: clipped by characters
    Rows rows = Screen(out.str());
    ASSERT_EQ(rows.size(), 2U);
    // The text is cut at 29 characters, one less than the width of 30. A line that wrapped would
    // take two rows and upset the cursor moves, which count one row per port.
    EXPECT_EQ(rows[0], "sim#1  ...  1 chip, last: FAI");
    // The operation has 12 letters, two of them of two bytes, so the line is 24 characters in 26
    // bytes and fits whole.
    EXPECT_EQ(rows[1], "sim#2  Programování  50%");
}

TEST(GangDisplay, AfterCloseLinesArePlainAndTheRegionStays)
{
    std::ostringstream out;
    GangDisplay display(out, out, {"a", "b"}, 80);
    display.Finish(0, "passed");
    display.Close();
    // Taken after Close, so the comparison shows that Progress then writes nothing and Message
    // adds its bare text without an escape.
    std::string before = out.str();
    display.Progress(1, "Reading", 50);
    display.Message("Summary a: passed");
    EXPECT_EQ(out.str(), before + "Summary a: passed\n");
}

TEST(GangDisplay, PortThreadsUpdatingAtOnceNeverMixTheirSequences)
{
    std::ostringstream out;
    const std::vector<std::string> tags = {"sim#1", "sim#2", "sim#3"};
    constexpr int Chips = 3;
    {
        GangDisplay display(out, out, tags, 80);
        // Declared after display, so it is destroyed first: the jthreads join while the display
        // still exists, and out is read only after both are gone.
        std::vector<std::jthread> ports;
        for (size_t port = 0; port < tags.size(); ++port)
            ports.emplace_back([&display, port] {
                for (int chip = 1; chip <= Chips; ++chip) {
                    // Each port makes 3 chips x 3 operations x 21 percentages = 189 progress
                    // updates, enough for the threads to overlap.
                    for (const char* operation : {"Erasing", "Programming", "Verifying"})
                        for (int percent = 0; percent <= 100; percent += 5)
                            display.Progress(port, operation, percent);
                    display.Message("[" + std::to_string(port) + "] Chip " + std::to_string(chip) + ": passed");
                    display.ChipDone(port, "passed");
                }
                display.Finish(port, "passed");
            });
    }
    Rows rows = Screen(out.str());
    // Three ports with three messages each, and the three port lines: 3 * 3 + 3 = 12 rows.
    ASSERT_EQ(rows.size(), tags.size() * Chips + tags.size());
    for (size_t port = 0; port < tags.size(); ++port) {
        // Each port's messages come in its order, above every port line.
        size_t last = 0;
        for (int chip = 1; chip <= Chips; ++chip) {
            std::string message = "[" + std::to_string(port) + "] Chip " + std::to_string(chip) + ": passed";
            // The search ends before the last three rows, so a message that landed among the port
            // lines counts as not found.
            auto found = std::find(rows.begin(), rows.end() - static_cast<long>(tags.size()), message);
            ASSERT_NE(found, rows.end() - static_cast<long>(tags.size())) << message;
            EXPECT_GE(static_cast<size_t>(found - rows.begin()), last);
            last = static_cast<size_t>(found - rows.begin());
        }
        // The port lines follow the nine messages, in the order of the tags whichever thread ended
        // first. Finish replaces the state but keeps the chip count.
        EXPECT_EQ(rows[tags.size() * Chips + port], tags[port] + "  passed  3 chips, last: passed");
    }
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
