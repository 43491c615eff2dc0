// The text document: line ends of every kind, the 255-character lines, the 16380-line
// limit, the memory reserve under the memory simulation, and the editor's SetLine.
#include "tests/windows/WindowsFixture.h"

#include "platform/Memory.h"
#include "windows/TextDocument.h"

#include <sys/stat.h>

#include <cstdio>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

class TextDocumentTest : public WindowsTest {
protected:
    std::vector<std::string> LinesOf(const std::string& bytes)
    {
        WriteText("doc.txt", bytes);
        TextDocument doc("doc.txt", TextDocument::ModeRead, 0);
        EXPECT_TRUE(doc.Opened());
        EXPECT_EQ(doc.Status, 0);
        return doc.Lines;
    }
};

using Lines = std::vector<std::string>;

// /proc/self/mem opens but its first read fails: the document is as empty as for a
// file that cannot be opened, and charges nothing.
TEST_F(TextDocumentTest, AReadErrorAfterOpeningLeavesNoDocument)
{
    Memory::SetLimit(100000);
    const uint32_t before = Memory::MaxAvail();
    {
        TextDocument doc("/proc/self/mem", TextDocument::ModeRead, 0);
        EXPECT_FALSE(doc.Opened());
        EXPECT_EQ(doc.LineCount(), 0);
        EXPECT_EQ(Memory::MaxAvail(), before);
    }
    Memory::SetLimit(-1);
}

TEST_F(TextDocumentTest, EveryKindOfLineEndEndsALine)
{
    struct Case {
        const char* what;
        std::string bytes;
        Lines lines;
    };
    const Case cases[] = {
        {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
        {"LF only", "one\ntwo\n", {"one", "two"}},
        {"CR only", "one\rtwo\r", {"one", "two"}},
        {"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"last line without an end", "one\r\ntwo", {"one", "two"}},
        {"empty lines kept", "\r\n\r\nx\r\n\n\r", {"", "", "x", "", ""}},
        {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
        {"empty file", "", {}},
        {"a lone line end", "\r\n", {""}},
        {"bytes of the code page stay", "\xA9\xA1\xFA\x1A z\r\n", {"\xA9\xA1\xFA\x1A z"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinesOf(c.bytes), c.lines) << c.what;
}

TEST_F(TextDocumentTest, ALineEndSplitBetweenReadBlocksStaysOneEnd)
{
    // The reader takes the file in 64 KiB blocks: put the CR last in the first block.
    std::string bytes(65535, 'a');
    bytes += "\r\nb\r\n";
    const Lines lines = LinesOf(bytes);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(255, 'a'));
    EXPECT_EQ(lines[1], "b");
}

TEST_F(TextDocumentTest, LongLinesAreCutTo255CharactersAndTheRestDropped)
{
    std::string first(300, 'x');
    first[254] = 'E';
    first[255] = 'R'; // the first character dropped
    const Lines lines = LinesOf(first + "\r\nnext\r\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 255u);
    EXPECT_EQ(lines[0].back(), 'E');
    EXPECT_EQ(lines[1], "next") << "the rest of the long line does not become a line";
}

TEST_F(TextDocumentTest, Reading20000LinesStopsAt16380WithTheLimitStatus)
{
    WriteText("big.txt", NumberedLines(20000, "\n"));
    TextDocument doc("big.txt", TextDocument::ModeRead, 18432);
    EXPECT_EQ(doc.LineCount(), 16380);
    EXPECT_EQ(doc.Status, TextDocument::StatusTooManyLines);
    EXPECT_EQ(doc.GetLine(16380), "Line 16380");
    EXPECT_EQ(doc.GetLine(16381), "");
}

TEST_F(TextDocumentTest, AFileOfExactly16380LinesIsWholeAndNotReportedAsCut)
{
    for (const char* end : {"\r\n", "\n"}) {
        WriteText("full.txt", NumberedLines(16380, end));
        TextDocument doc("full.txt", TextDocument::ModeRead, 0);
        EXPECT_EQ(doc.LineCount(), 16380);
        EXPECT_EQ(doc.Status, 0) << "nothing was left out";
    }
    WriteText("more.txt", NumberedLines(16380) + "x");
    TextDocument doc("more.txt", TextDocument::ModeRead, 0);
    EXPECT_EQ(doc.Status, TextDocument::StatusTooManyLines) << "a 16381st line without its end";
}

// Only the front of a file is read: a file longer than that shows the whole lines the
// front holds, and says that it was cut.
TEST_F(TextDocumentTest, AFileLongerThanTheFrontShowsItsWholeLinesAndIsReportedAsCut)
{
    const size_t front = TextDocument::FrontBytes;
    {
        // The cut runs into a short line: it is left out, not shown shortened.
        WriteText("cut.txt", std::string(front - 3, 'x') + "\nabcdef\n");
        TextDocument doc("cut.txt", TextDocument::ModeRead, 0);
        EXPECT_EQ(doc.Lines, Lines{std::string(255, 'x')});
        EXPECT_EQ(doc.Status, TextDocument::StatusTooManyLines);
    }
    {
        // One line longer than the front reads as it always did: cut to 255.
        WriteText("long.txt", std::string(front + 10, 'y') + "\nz\n");
        TextDocument doc("long.txt", TextDocument::ModeRead, 0);
        EXPECT_EQ(doc.Lines, Lines{std::string(255, 'y')});
        EXPECT_EQ(doc.Status, TextDocument::StatusTooManyLines);
    }
    {
        WriteText("edge.txt", std::string(front - 1, 'w') + "\n");
        TextDocument doc("edge.txt", TextDocument::ModeRead, 0);
        EXPECT_EQ(doc.Lines, Lines{std::string(255, 'w')});
        EXPECT_EQ(doc.Status, 0) << "a file of exactly the front is whole";
    }
}

TEST_F(TextDocumentTest, ReadingStopsWhenOnlyTheReserveIsLeftAndGivesTheMemoryBack)
{
    std::string text;
    for (int i = 1; i <= 1000; ++i) {
        char line[16];
        std::snprintf(line, sizeof line, "Line %04d\r\n", i);
        text += line;
    }
    WriteText("doc.txt", text);
    const uint32_t reserve = 18432;
    Memory::SetLimit(reserve + 8000);
    const uint32_t freeBefore = Memory::MaxAvail();
    {
        TextDocument doc("doc.txt", TextDocument::ModeRead, reserve);
        EXPECT_EQ(doc.Status, TextDocument::StatusMemoryShort);
        // The index takes 4000 bytes and each line 16 (9 characters and the length
        // byte, in 8-byte units): 4000 bytes above the reserve hold 250 lines, and
        // the 251st finds no more than the reserve free.
        EXPECT_EQ(doc.LineCount(), 250);
        EXPECT_EQ(Memory::MaxAvail(), reserve);
        EXPECT_EQ(doc.GetLine(250), "Line 0250");
    }
    EXPECT_EQ(Memory::MaxAvail(), freeBefore) << "the document's memory is given back";
}

TEST_F(TextDocumentTest, EmptyLinesCostNoStringMemory)
{
    WriteText("empty-lines.txt", std::string(999, '\n'));
    Memory::SetLimit(4000 + 100);
    TextDocument doc("empty-lines.txt", TextDocument::ModeRead, 0);
    EXPECT_EQ(doc.Status, 0);
    EXPECT_EQ(doc.LineCount(), 999);
}

TEST_F(TextDocumentTest, FilesThatCannotBeReadLeaveAnEmptyDocumentAndAreNotCreated)
{
    std::filesystem::create_directory("folder");
    WriteText("empty.txt", "");
    EXPECT_FALSE(TextDocument::Readable(""));
    EXPECT_FALSE(TextDocument::Readable("missing.txt"));
    EXPECT_FALSE(TextDocument::Readable("folder"));
    EXPECT_TRUE(TextDocument::Readable("empty.txt")) << "an empty file is a file";

    TextDocument missing("missing.txt", TextDocument::ModeRead, 0);
    EXPECT_FALSE(missing.Opened());
    EXPECT_EQ(missing.LineCount(), 0);
    EXPECT_FALSE(std::filesystem::exists("missing.txt"));

    if (geteuid() != 0) { // root reads whatever the mode says
        WriteText("secret.txt", "keep me\r\n");
        ::chmod("secret.txt", 0);
        TextDocument refused("secret.txt", TextDocument::ModeRead, 0);
        EXPECT_FALSE(refused.Opened());
        ::chmod("secret.txt", 0600);
        std::ifstream in("secret.txt");
        std::string kept;
        std::getline(in, kept);
        EXPECT_EQ(kept, "keep me\r") << "the file is left as it was";
    }
}

TEST_F(TextDocumentTest, GetLineAndSetLineByNumber)
{
    WriteText("doc.txt", "one\r\n\r\nthree\r\n");
    TextDocument doc("doc.txt", TextDocument::ModeRead, 0);
    EXPECT_EQ(doc.GetLine(0), "");
    EXPECT_EQ(doc.GetLine(-5), "");
    EXPECT_EQ(doc.GetLine(1), "one");
    EXPECT_EQ(doc.GetLine(2), "");
    EXPECT_EQ(doc.GetLine(4), "");

    EXPECT_FALSE(doc.SetLine("zero", 0));
    EXPECT_FALSE(doc.SetLine("far", TextDocument::MaxLines + 1));
    EXPECT_EQ(doc.LineCount(), 3);

    EXPECT_TRUE(doc.SetLine("TWO", 2));
    EXPECT_EQ(doc.GetLine(2), "TWO");
    EXPECT_TRUE(doc.SetLine("six", 6));
    EXPECT_EQ(doc.LineCount(), 6) << "empty lines fill the gap";
    EXPECT_EQ(doc.GetLine(5), "");
    EXPECT_EQ(doc.GetLine(6), "six");
    EXPECT_TRUE(doc.SetLine(std::string(300, 'y'), 1));
    EXPECT_EQ(doc.GetLine(1), std::string(255, 'y'));
    EXPECT_TRUE(doc.SetLine("", 1));
    EXPECT_EQ(doc.GetLine(1), "");
    EXPECT_EQ(doc.LineCount(), 6);
}

TEST_F(TextDocumentTest, SetLineKeepsTheMemoryCountRight)
{
    WriteText("doc.txt", "short\r\n");
    Memory::SetLimit(100000);
    const uint32_t freeBefore = Memory::MaxAvail();
    {
        TextDocument doc("doc.txt", TextDocument::ModeRead, 0);
        doc.SetLine(std::string(100, 'a'), 1);
        doc.SetLine("", 1);
        doc.SetLine(std::string(200, 'b'), 2500); // grows the index past one step
        EXPECT_LT(Memory::MaxAvail(), freeBefore);
    }
    EXPECT_EQ(Memory::MaxAvail(), freeBefore);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
