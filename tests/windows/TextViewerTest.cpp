// The text viewer: the scroll keys and commands with their limits (the End key
// against the End button, the last line, an empty file, sideways moves), the
// keyboard flush, the painted rows and partial repaints, and the loads with their
// Czech messages (a missing file, too many lines, too little memory).
#include "tests/support/Own.h"
#include "tests/windows/WindowsFixture.h"

#include "platform/Memory.h"
#include "windows/Commands.h"
#include "windows/TextViewer.h"

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// 40 columns wide (39 shown) and 10 rows high, at (20, 30) in the root.
const Rect ViewerBounds(20, 30, 20 + 8 * 40, 30 + 14 * 10);

// Drives a viewer of one fixed size directly through HandleEvent. The owner's event loop is not
// run here, so a test that checks pixels after a scroll calls Draw or DrawParts itself. TopLine
// and LeftColumn count from 1, while the cell helpers below count from 0: screen row 0 shows line
// TopLine.
class TextViewerTest : public WindowsTest {
protected:
    TextViewer* NewViewer(const std::string& fileName, uint32_t reserve = 18432)
    {
        // The constructor already loads the file, so a test that expects a message box has to call
        // AnswerMessage before it gets here.
        auto* viewer = new TextViewer(ViewerBounds, fileName, reserve);
        // Root owns the viewer from here on; the tests use the plain pointer and do not delete it.
        Root.Insert(Own(viewer));
        viewer->DrawParts(View::DmAll);
        return viewer;
    }

    TextViewer* ViewerOver(const std::string& bytes)
    {
        // The same file name is used on each call. A second viewer in one test overwrites the
        // file, but the first has already read its lines.
        WriteText("text.txt", bytes);
        return NewViewer("text.txt");
    }

    // Hands one key or command to the viewer; answers whether it took it.
    static bool Give(TextViewer& viewer, Event event)
    {
        viewer.HandleEvent(event);
        // A handler marks an event it took by turning it into EvNothing. The event is passed by
        // value, so the change is seen in this copy only.
        return event.What == EvNothing;
    }
    static bool Key(TextViewer& viewer, uint16_t code) { return Give(viewer, Event::ForKey(code)); }
    static bool Command(TextViewer& viewer, uint16_t command) { return Give(viewer, Event::ForCommand(command)); }

    // Top-left pixel of the text cell of row r, column c (0-based on screen).
    static int CellX(const TextViewer& v, int c) { return v.Bounds.AX + 5 + 8 * c; }
    // Rows are 14 pixels high, after one pixel at the top: row 9 starts at 30 + 126 + 1 = 157 and
    // ends at 170, the lower edge of ViewerBounds.
    static int CellY(const TextViewer& v, int r) { return v.Bounds.AY + 14 * r + 1; }

    static constexpr int Background = 3; // text viewer colours, colour scheme 2
    static constexpr int TextColour = 0;
};

TEST_F(TextViewerTest, EndKeyPutsTheLastLineOnTopWhileTheEndButtonShowsTheLastPage)
{
    TextViewer* viewer = ViewerOver(NumberedLines(3));
    // The line numbers expected below hold only for a page of 10 rows.
    ASSERT_EQ(viewer->Rows(), 10);
    EXPECT_TRUE(Key(*viewer, KbEnd));
    EXPECT_EQ(viewer->TopLine, 3);
    EXPECT_TRUE(Command(*viewer, CmLastPage));
    EXPECT_EQ(viewer->TopLine, 1) << "3 lines fit the page";

    TextViewer* longer = ViewerOver(NumberedLines(25));
    EXPECT_TRUE(Command(*longer, CmLastPage));
    EXPECT_EQ(longer->TopLine, 16) << "lines 16-25 fill the 10 rows";
    EXPECT_TRUE(Key(*longer, KbEnd));
    EXPECT_EQ(longer->TopLine, 25);
}

TEST_F(TextViewerTest, DownOnTheLastLineKeepsItOnTop)
{
    TextViewer* viewer = ViewerOver(NumberedLines(3));
    for (int i = 0; i < 5; ++i)
        Key(*viewer, KbDown);
    EXPECT_EQ(viewer->TopLine, 3);
    Command(*viewer, CmLineDown);
    EXPECT_EQ(viewer->TopLine, 3) << "the down-line button stops there too";
    Command(*viewer, CmPageDown);
    Key(*viewer, KbPgDn);
    EXPECT_EQ(viewer->TopLine, 3);
}

TEST_F(TextViewerTest, AnEmptyFileStaysOnLineOne)
{
    TextViewer* viewer = ViewerOver("");
    // An empty file still gives a document, with no lines in it. A file that cannot be opened
    // leaves Lines null instead.
    ASSERT_NE(viewer->Lines, nullptr);
    EXPECT_EQ(viewer->LineCount(), 0);
    for (uint16_t key : {KbEnd, KbDown, KbPgDn, KbUp, KbHome}) {
        Key(*viewer, key);
        EXPECT_EQ(viewer->TopLine, 1) << std::hex << key;
    }
    for (uint16_t command : {CmLastPage, CmLineDown, CmPageDown}) {
        Command(*viewer, command);
        EXPECT_EQ(viewer->TopLine, 1) << command;
    }
}

TEST_F(TextViewerTest, LinesAndPagesMoveByOneAndByRowsLessOne)
{
    TextViewer* viewer = ViewerOver(NumberedLines(40));
    struct Step {
        bool isCommand;
        uint16_t code;
        bool taken;
        int32_t top;
    };
    const Step steps[] = {
        {false, KbUp, false, 1},       {false, KbHome, false, 1},    {true, CmLineUp, false, 1},
        {true, CmFirstLine, false, 1}, {true, CmPageUp, false, 1},   {false, KbPgUp, false, 1},
        {false, KbDown, true, 2},      {true, CmLineDown, true, 3},  {false, KbPgDn, true, 12},
        {true, CmPageDown, true, 21},  {false, KbPgUp, true, 12},    {true, CmPageUp, true, 3},
        {false, KbPgUp, true, 1},      {false, KbEnd, true, 40},     {true, CmPageDown, true, 40},
        {false, KbUp, true, 39},       {true, CmLineUp, true, 38},   {false, KbHome, true, 1},
        {true, CmLastPage, true, 31},  {true, CmFirstLine, true, 1},
    };
    for (const Step& s : steps) {
        const bool taken = s.isCommand ? Command(*viewer, s.code) : Key(*viewer, s.code);
        EXPECT_EQ(taken, s.taken) << std::hex << s.code;
        EXPECT_EQ(viewer->TopLine, s.top) << std::hex << s.code;
    }
}

TEST_F(TextViewerTest, RightMovesByEightColumnsWithoutLimitAndLeftStopsAtColumnOne)
{
    TextViewer* viewer = ViewerOver("short\r\n");
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(Key(*viewer, KbRight));
    // 1 + 100 * 8 = 801, far beyond the five characters of the line: the text's length does not
    // limit the move.
    EXPECT_EQ(viewer->LeftColumn, 801);
    EXPECT_TRUE(Command(*viewer, CmScrollRight));
    EXPECT_EQ(viewer->LeftColumn, 809);
    // 101 moves left undo the 101 moves right exactly: 809 - 101 * 8 = 1.
    for (int i = 0; i < 101; ++i)
        Command(*viewer, CmScrollLeft);
    EXPECT_EQ(viewer->LeftColumn, 1);
    EXPECT_FALSE(Key(*viewer, KbLeft)) << "at column 1 Left is not taken";
    EXPECT_FALSE(Command(*viewer, CmScrollLeft));
    EXPECT_EQ(viewer->LeftColumn, 1);
}

TEST_F(TextViewerTest, AKeyScrollEmptiesTheKeyboardButACommandDoesNot)
{
    TextViewer* viewer = ViewerOver(NumberedLines(40));
    // These two wait in the queue, while the key given next goes straight to the viewer. Taking
    // that one has to discard both.
    Events().InjectKey(KbDown);
    Events().InjectKey(KbDown);
    EXPECT_TRUE(Key(*viewer, KbDown));
    uint16_t code = 0;
    uint8_t shift = 0;
    EXPECT_FALSE(Events().GetKey(code, shift)) << "keys queued by auto-repeat are dropped";

    Events().InjectKey(KbDown);
    EXPECT_TRUE(Command(*viewer, CmLineDown));
    // GetKey also removes the key it returns, so the queue is empty again for the next part.
    EXPECT_TRUE(Events().GetKey(code, shift));

    Events().InjectKey(KbDown);
    Key(*viewer, KbHome); // taken: flushes
    EXPECT_FALSE(Events().GetKey(code, shift));
    Events().InjectKey(KbDown);
    EXPECT_FALSE(Key(*viewer, KbHome)) << "already on line 1: not taken";
    EXPECT_TRUE(Events().GetKey(code, shift)) << "a key not taken flushes nothing";
}

TEST_F(TextViewerTest, RowsShowTheirLinesFromTheLeftColumnInTheTextColour)
{
    TextViewer* viewer = ViewerOver("first\r\n\r\n0123456789ABCDEF\r\n");
    EXPECT_TRUE(ShowsText(CellX(*viewer, 0), CellY(*viewer, 0), "first", TextColour, Background));
    // Counts text pixels over the whole height of row 1, from the first cell to just inside the
    // right edge, so a stray character anywhere in the empty line would be found.
    EXPECT_EQ(
        CountColour(CellX(*viewer, 0), CellY(*viewer, 1), viewer->Bounds.BX - 2, CellY(*viewer, 1) + 13, TextColour), 0)
        << "the empty line";
    EXPECT_TRUE(ShowsText(CellX(*viewer, 0), CellY(*viewer, 2), "0123456789ABCDEF", TextColour, Background));

    Key(*viewer, KbRight);
    viewer->Draw(); // the owner's repaint of a view that took an event
    // Right moved LeftColumn from 1 to 9, so eight characters are skipped and the row starts with
    // the ninth, "8".
    EXPECT_TRUE(ShowsText(CellX(*viewer, 0), CellY(*viewer, 2), "89ABCDEF", TextColour, Background));
    EXPECT_FALSE(CellHas(CellX(*viewer, 0), CellY(*viewer, 0), TextColour)) << "\"first\" is left of column 9";
    EXPECT_EQ(Pixel(viewer->Bounds.AX - 1, viewer->Bounds.AY - 1), viewer->GetColor(10)) << "sunken bevel";
}

TEST_F(TextViewerTest, ALineOf300CharactersShowsOnlyIts255)
{
    TextViewer* viewer = ViewerOver(std::string(300, 'W') + "\r\n");
    EXPECT_EQ(viewer->Lines->GetLine(1).size(), 255u);
    // Set directly, without a key, so the viewer has not noted what to repaint; the DrawParts call
    // below asks for everything.
    viewer->LeftColumn = 249; // columns 249-287 in view: 249-255 hold text
    viewer->DrawParts(View::DmAll);
    for (int c = 0; c < 7; ++c)
        EXPECT_TRUE(CellHas(CellX(*viewer, c), CellY(*viewer, 0), TextColour)) << c;
    // Cell 7 is column 249 + 7 = 256, the first one past the stored text.
    EXPECT_EQ(
        CountColour(CellX(*viewer, 7), CellY(*viewer, 0), viewer->Bounds.BX - 2, CellY(*viewer, 0) + 13, TextColour),
        0);
}

TEST_F(TextViewerTest, ALineLongerThanTheViewStopsAtItsLastColumn)
{
    TextViewer* viewer = ViewerOver(std::string(100, 'M') + "\r\n");
    ASSERT_EQ(viewer->Columns(), 39);
    EXPECT_TRUE(CellHas(CellX(*viewer, 38), CellY(*viewer, 0), TextColour));
    // Cell 39 would start at 20 + 5 + 39 * 8 = 337 and run across the right edge at 340. The count
    // goes one pixel past that edge to catch a part of a character there too.
    EXPECT_EQ(
        CountColour(CellX(*viewer, 39), CellY(*viewer, 0), viewer->Bounds.BX + 1, CellY(*viewer, 0) + 13, TextColour),
        0)
        << "no character beyond column C";
}

TEST_F(TextViewerTest, ScrollingRepaintsTheRowsButNotTheFrame)
{
    TextViewer* viewer = ViewerOver(NumberedLines(40));
    // Marks on the bevel and in the margin left of the text: a whole repaint would
    // paint over them, a row repaint leaves them.
    const int markX = viewer->Bounds.AX - 1;
    const int markY = viewer->Bounds.AY + 20;
    Gfx().PutPixel(markX, markY, 14);
    Gfx().PutPixel(viewer->Bounds.AX + 1, markY, 14);
    for (uint16_t key : {KbDown, KbPgDn, KbUp, KbHome}) {
        ASSERT_TRUE(Key(*viewer, key));
        viewer->Draw();
        EXPECT_EQ(Pixel(markX, markY), 14) << std::hex << key;
        EXPECT_EQ(Pixel(viewer->Bounds.AX + 1, markY), 14) << std::hex << key;
        const std::string top = "Line " + std::to_string(viewer->TopLine);
        EXPECT_TRUE(ShowsText(CellX(*viewer, 0), CellY(*viewer, 0), top, TextColour, Background)) << top;
        const std::string bottom = "Line " + std::to_string(viewer->TopLine + 9);
        EXPECT_TRUE(ShowsText(CellX(*viewer, 0), CellY(*viewer, 9), bottom, TextColour, Background)) << bottom;
    }
    // The mask keeps its value after Draw: this is still the one set by Home, the last key of the
    // loop.
    EXPECT_EQ(viewer->DrawMask, TextViewer::DmScrolledBack);
    Key(*viewer, KbEnd);
    EXPECT_EQ(viewer->DrawMask, TextViewer::DmScrolledForward);
    Key(*viewer, KbLeft);
    Key(*viewer, KbRight);
    // Right takes the column from 1 to 9, which changes the text in all rows, so the row-only
    // repaint of an up or down scroll is not enough.
    EXPECT_EQ(viewer->DrawMask, View::DmBody) << "sideways moves repaint the body";
    viewer->Draw();
    // The body includes the margin left of the text, so the mark there is painted over at last.
    EXPECT_NE(Pixel(viewer->Bounds.AX + 1, markY), 14);
}

TEST_F(TextViewerTest, LFOnlyFilesShowOneLinePerRow)
{
    TextViewer* viewer = ViewerOver("alpha\nbeta\ngamma\n");
    EXPECT_EQ(viewer->LineCount(), 3);
    EXPECT_TRUE(ShowsText(CellX(*viewer, 0), CellY(*viewer, 1), "beta", TextColour, Background));
    EXPECT_TRUE(ShowsText(CellX(*viewer, 0), CellY(*viewer, 2), "gamma", TextColour, Background));
}

TEST_F(TextViewerTest, AMissingFileIsReportedWithItsNameAndThePreviousTextStays)
{
    TextViewer* viewer = ViewerOver(NumberedLines(5));
    Key(*viewer, KbDown);
    viewer->Draw();
    // The whole 640 by 480 screen is kept after the repaint, so the comparison below also finds
    // anything the message box leaves behind outside the viewer.
    const std::vector<uint8_t> before = Area(0, 0, 639, 479);
    // The answer has to be ready first, because the box comes up inside LoadFile.
    AnswerMessage();
    EXPECT_FALSE(viewer->LoadFile("no-such-file.txt"));
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], "Nelze otev\xA9\xA1t soubor\r'no-such-file.txt'");
    EXPECT_EQ(MessageTitles[0], "Warning");
    EXPECT_EQ(viewer->FileName, "text.txt");
    EXPECT_EQ(viewer->LineCount(), 5);
    EXPECT_EQ(viewer->TopLine, 2);
    EXPECT_EQ(Area(0, 0, 639, 479), before) << "the box leaves the old text on screen";

    AnswerMessage();
    EXPECT_FALSE(viewer->LoadFile(""));
    ASSERT_EQ(Messages.size(), 2u);
    EXPECT_EQ(Messages[1], "Nelze otev\xA9\xA1t soubor\r''");
    EXPECT_EQ(viewer->LineCount(), 5);
}

TEST_F(TextViewerTest, AViewerBuiltOnAMissingFileHasNoDocumentAndPaintsNoRows)
{
    AnswerMessage();
    auto* viewer = NewViewer("gone.txt");
    EXPECT_EQ(Messages, std::vector<std::string>{Czech("Nelze otevřít soubor\r'gone.txt'")});
    EXPECT_EQ(viewer->Lines, nullptr);
    EXPECT_FALSE(Key(*viewer, KbEnd));
    EXPECT_TRUE(Key(*viewer, KbDown));
    EXPECT_EQ(viewer->TopLine, 1);
    EXPECT_EQ(CountColour(viewer->Bounds.AX, viewer->Bounds.AY, viewer->Bounds.BX, viewer->Bounds.BY, TextColour), 0);
}

TEST_F(TextViewerTest, ReloadingKeepsThePlaceAndShowsTheNewLines)
{
    TextViewer* viewer = ViewerOver(NumberedLines(30));
    Key(*viewer, KbPgDn);
    Key(*viewer, KbRight);
    WriteText("other.txt", NumberedLines(30, "\n"));
    EXPECT_TRUE(viewer->LoadFile("other.txt"));
    EXPECT_EQ(viewer->FileName, "other.txt");
    EXPECT_EQ(viewer->TopLine, 10);
    EXPECT_EQ(viewer->LeftColumn, 9);
}

TEST_F(TextViewerTest, A20000LineFileLoads16380LinesWithOneMessage)
{
    WriteText("big.txt", NumberedLines(20000));
    AnswerMessage();
    auto* viewer = NewViewer("big.txt");
    EXPECT_EQ(viewer->LineCount(), 16380);
    EXPECT_EQ(Messages, std::vector<std::string>{Czech("Příliš mnoho řádků v\rtomto textovém souboru.")});
    // The same message spelled out in bytes, which checks what Czech() yields as well. The literal
    // is split before "dk" because a hex escape takes in all hex digits that follow, and "d" is
    // one.
    EXPECT_EQ(Messages[0], "P\xA9\xA1li\xA8 mnoho \xA9\xA0"
                           "dk\x96 v\rtomto textov\x82m souboru.");
    Key(*viewer, KbEnd);
    // End goes by the lines that were kept, not by the 20000 in the file.
    EXPECT_EQ(viewer->TopLine, 16380);
}

TEST_F(TextViewerTest, AFileTooBigForTheReserveShowsItsBeginningAndSaysHowManyLines)
{
    WriteText("big.txt", NumberedLines(3000));
    // Leaves 20000 bytes above the reserve. Strings are charged in units of 8 bytes, so 3000 lines
    // need at least 24000 and cannot all fit.
    Memory::SetLimit(18432 + 20000);
    AnswerMessage();
    auto* viewer = NewViewer("big.txt", 18432);
    ASSERT_EQ(viewer->Lines->Status, TextDocument::StatusMemoryShort);
    // The exact count is left open; what matters is that the message names the same number as the
    // viewer holds.
    const int32_t lines = viewer->LineCount();
    EXPECT_GT(lines, 0);
    EXPECT_LT(lines, 3000);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], Czech("Soubor se nevejde do paměti.\rZobrazím jen začátek, tj.\r") + std::to_string(lines) +
                               Czech(" řádků."));
    EXPECT_TRUE(ShowsText(CellX(*viewer, 0), CellY(*viewer, 0), "Line 1", TextColour, Background));
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
