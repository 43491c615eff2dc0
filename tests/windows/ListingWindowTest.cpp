// The listing window and its hex editor: the layout, the scroll bar, entering edit
// mode (and refusing it with too little memory), the cursor's moves by key and by
// mouse, the typed digits in the buffer and on the screen (the digit's cell and the
// character column only), Enter and Esc with the exact restore, a dump that cannot
// be rewritten, and the help context.
#include "tests/support/Own.h"
#include "tests/windows/WindowsFixture.h"

#include "buffer/DumpFile.h"
#include "kit/Button.h"
#include "kit/ScrollBar.h"
#include "platform/Memory.h"
#include "tests/support/ScriptedUser.h"
#include "windows/Commands.h"
#include "windows/ListingWindow.h"
#include "windows/TextViewer.h"

#include <fstream>
#include <sstream>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// The buffer window as the program places it on a 640 x 480 screen, relative to a
// desktop at (0, 0): W = 637, H = 348, so the viewer has 21 rows.
const Rect BufferWindowBounds(1, 130, 638, 478);
// Rows are counted from 0, so the bottom one of the viewer's 21 rows is 20. EditRow uses the same
// numbering, while the viewer's line numbers start at 1.
constexpr int LastRow = 20;

// The low byte holds the character and the high byte, where a scan code would be, stays 0: '4'
// gives 0x0034.
constexpr uint16_t KeyOf(char c)
{
    // Going through uint8_t first keeps a character above 7Fh from being sign-extended into the
    // scan code byte where char is signed.
    return static_cast<uint16_t>(static_cast<uint8_t>(c));
}
// These two codes have a scan code in the high byte and 0 as the character, the reverse of what
// KeyOf makes.
constexpr uint16_t KbCtrlHome = 0x7700;
constexpr uint16_t KbCtrlEnd = 0x7500;
constexpr uint16_t KeyN = 0x316E; // "n": No in a question
constexpr uint16_t KeyY = 0x1579; // "y": Yes

constexpr int Background = 3; // text viewer colours, colour scheme 2
constexpr int TextColour = 0;
constexpr int Highlight = 15;

// Binary mode keeps line ends and control bytes as they are in the file, so two results can be
// compared byte for byte. A file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The tests are written as a queue: keys, clicks, commands and checks are lined up on Root in the
// order a user would cause them, and Root.Run() then plays them. A plain EXPECT placed before
// Run() therefore sees the state before all of that, and a look at the middle of an edit has to go
// through Check.
class ListingWindowTest : public WindowsTest {
protected:
    // BUFFER.TMP from the buffer, and the buffer window over it on the desktop.
    ListingWindow* OpenBufferWindow()
    {
        // The dump has to exist before the window is made, because the window reads the file by
        // name. A test that wants special bytes sets them in TheBuffer() before calling this.
        EXPECT_TRUE(WriteDump(TheBuffer().data(), BufferDumpName, BufferSize, User()));
        OriginalDump = ReadFile(BufferDumpName);
        // A full copy, not a reference, so it still holds the old bytes after the test has typed
        // over the buffer.
        Original = TheBuffer();
        auto* window = new ListingWindow(BufferWindowBounds, "B U F F E R", BufferDumpName);
        EXPECT_TRUE(TheDesktop->InsertWindow(Own(window)));
        // The helpers below work out screen positions through this pointer, so it has to be set
        // before any of them is called. It is good until the desktop closes the window; a test
        // that calls CloseAll opens a new one before going on.
        Window = window;
        return window;
    }

    // Starts edit mode; the steps and keys queued after it run inside it.
    void StartEditing() { Root.Post(Event::ForCommand(CmEditBuffer)); }
    // Queues the keys in the given order; nothing is handled until Root.Run().
    void Keys(std::initializer_list<uint16_t> keys)
    {
        for (uint16_t key : keys)
            Root.Key(key);
    }
    // Queues one key per character, without scan codes. A lower case digit does as well as an
    // upper case one: "c" ends up as C on the screen.
    void Type(const std::string& text)
    {
        for (char c : text)
            Root.Key(KeyOf(c));
    }
    // Queues a check between the keys. It runs inside Root.Run(), so whatever the lambda captures
    // by reference must still be alive then.
    void Check(std::function<void()> check) { Root.Step(std::move(check)); }

    // The column is a nibble column, 0 to 31: column / 2 is the byte in the row, and an even
    // column is its high digit. Column 17, for example, is the low digit of byte 8.
    int CursorX(int column) const { return Window->CursorX(column); }
    int CursorY(int row) const { return Window->CursorY(row); }
    // Top-left of the glyph cell of the digit of a nibble column, and of byte k's
    // character, in a row.
    int DigitX(int column) const { return CursorX(column) + 2; }
    // The cursor's two lines lie 12 and 13 pixels below the top of the cell, which fills up the 14
    // pixels from one row to the next.
    int CellY(int row) const { return CursorY(row) - 12; }
    // 475 is the viewer's 6 pixels from the window's edge, 5 more to its text, and 58 characters
    // of 8 pixels: 6 + 5 + 464. Index 58 of a dump line is the character of its byte 0, and byte 1
    // follows at 483.
    int CharacterX(int k) const { return Window->Bounds.AX + 475 + 8 * k; }

    // The cursor's two lines in a colour.
    bool CursorIn(int column, int row, int colour) const
    {
        // Both corners count, so the area is 9 pixels wide and 2 high. All 18 must have the
        // colour; a cursor painted in part does not pass.
        return CountColour(CursorX(column), CursorY(row), CursorX(column) + 8, CursorY(row) + 1, colour) == 18;
    }

    // Not the owner: the window is handed to the desktop, and this pointer just reaches it for the
    // checks.
    ListingWindow* Window = nullptr;
    // The buffer as it was when the window opened, against which an undone edit is compared.
    BufferImage Original{};
    std::string OriginalDump;
};

// --- layout -----------------------------------------------------------------------------

TEST_F(ListingWindowTest, HasSevenButtonsAViewerAndAScrollBarInTheirPlaces)
{
    ListingWindow* window = OpenBufferWindow();
    EXPECT_EQ(window->Bounds, BufferWindowBounds) << "not centred";
    EXPECT_EQ(window->Flags, 0x4001);
    EXPECT_EQ(window->BackgroundMode, Window::BackgroundInFile);
    EXPECT_EQ(window->LastTop, 1);

    struct Expected {
        Rect Bounds;
        const char* Caption;
        uint16_t Command;
    };
    // The buttons hang from the bottom edge: with h = 348 they run from 326 to 342.
    const int h = BufferWindowBounds.Height();
    const Expected expected[] = {
        {Rect(9, h - 22, 41, h - 6), "<\x18>", CmLineUp},       {Rect(45, h - 22, 77, h - 6), "<\x19>", CmLineDown},
        {Rect(81, h - 22, 133, h - 6), "<PgUp>", CmPageUp},     {Rect(137, h - 22, 189, h - 6), "<PgDn>", CmPageDown},
        {Rect(193, h - 22, 245, h - 6), "<Home>", CmFirstLine}, {Rect(249, h - 22, 301, h - 6), "<End>", CmLastPage},
        {Rect(305, h - 22, 355, h - 6), "<Zoom>", CmZoom},
    };
    std::vector<Button*> buttons = ChildrenOf<Button>(*window);
    std::reverse(buttons.begin(), buttons.end()); // in the order of insertion
    ASSERT_EQ(buttons.size(), std::size(expected));
    // Index i stands for the same button in both lists only because the children were reversed
    // just above.
    for (size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(Relative(*buttons[i]), expected[i].Bounds) << i;
        EXPECT_EQ(buttons[i]->Caption, expected[i].Caption) << i;
        EXPECT_EQ(buttons[i]->Command, expected[i].Command) << i;
        EXPECT_EQ(buttons[i]->GrowMode, 0x0A) << i;
    }
    EXPECT_EQ(window->Current, buttons[0]) << "the focus goes back to the first button";

    const int w = BufferWindowBounds.Width();
    // With w = 637 and h = 348 this is (6, 20) to (617, 321). The height of 301 holds 21 rows of
    // 14 pixels, 294 in all, with 7 left over.
    EXPECT_EQ(Relative(*window->Viewer), Rect(6, 20, w - 20, h - 27));
    EXPECT_EQ(window->Viewer->GrowMode, 0x0C);
    EXPECT_FALSE(window->Viewer->HasOption(View::Selectable));
    EXPECT_EQ(window->Viewer->Reserve, 24576u);
    EXPECT_EQ(window->Viewer->Rows(), 21);
    // One line shows 16 bytes, so the buffer's 8192 bytes make 512 lines.
    EXPECT_EQ(window->Viewer->LineCount(), 512);
    // The bar has the same top and bottom as the viewer, from 20 to 321, and starts 3 pixels to
    // the right of it.
    EXPECT_EQ(Relative(*window->VScrollBar), Rect(w - 17, 20, w - 9, h - 27));
    EXPECT_EQ(window->VScrollBar->GrowMode, 0x0D);
    EXPECT_EQ(window->VScrollBar->Min, 1);
    EXPECT_EQ(window->VScrollBar->Max, 512);
    EXPECT_EQ(window->VScrollBar->Pos, 1.0) << "the first line on top: thumb at the top";
    EXPECT_EQ(window->LastPosition, 1.0);

    // The dump is on screen: line 0010 in the second row.
    EXPECT_TRUE(ShowsText(window->Viewer->Bounds.AX + 5, window->Viewer->Bounds.AY + 15,
                          DumpLine(Original.data() + 16, 16), TextColour, Background));
}

TEST_F(ListingWindowTest, TheScrollBarFollowsTheListingAndDrivesIt)
{
    ListingWindow* window = OpenBufferWindow();
    ScrollBar* bar = window->VScrollBar;
    // A page is 20 lines, one less than the 21 visible, so that one line stays in view: 1, 21, 41.
    Keys({KbPgDn, KbPgDn});
    Root.Run();
    EXPECT_EQ(window->Viewer->TopLine, 41);
    double value = 0;
    bar->GetValue(value);
    EXPECT_DOUBLE_EQ(value, 512 - 41 + 1);
    // The thumb is painted where the value puts it.
    const Rect thumb = bar->ThumbRect(bar->Pos);
    EXPECT_EQ(Pixel(thumb.AX + 3, thumb.AY + 3), bar->GetColor(12));

    // Dragging the thumb to the bottom of the track shows the last line on top.
    const int x = thumb.AX + 4;
    // The press has to land on the thumb itself to start a drag, so the middle of its present
    // place is used.
    const int y = (thumb.AY + thumb.BY) / 2;
    Root.Press(x, y);
    // The mouse goes 50 pixels past the end of the bar, so the thumb has to stop at the end of its
    // track, position 0.0.
    Root.MoveMouse(x, bar->Bounds.BY + 50);
    Root.Release(x, bar->Bounds.BY + 50);
    Root.Run();
    EXPECT_EQ(bar->Pos, 0.0);
    EXPECT_EQ(window->Viewer->TopLine, 512);
    EXPECT_EQ(window->LastTop, 512);
    // The last line starts at 16 * 511 = 1FF0h and is now painted in the first row, one pixel
    // below the viewer's top edge.
    EXPECT_TRUE(ShowsText(window->Viewer->Bounds.AX + 5, window->Viewer->Bounds.AY + 1,
                          DumpLine(Original.data() + 0x1FF0, 0x1FF0), TextColour, Background));
}

TEST_F(ListingWindowTest, ButtonsAndKeysScrollTheListingButEscDoesNotCloseIt)
{
    ListingWindow* window = OpenBufferWindow();
    // The button covers x from 137 to 189 and the last 22 to 6 pixels above the window's bottom,
    // so this point is well inside it.
    Root.Click(window->Bounds.AX + 150, window->Bounds.BY - 14); // Pg~D~n
    Root.Run();
    EXPECT_EQ(window->Viewer->TopLine, 21);
    Root.Key(KeyOf('e')); // ~E~nd: the last page
    Root.Run();
    EXPECT_EQ(window->Viewer->TopLine, 512 - 21 + 1);
    Keys({KbEnd, KbEsc}); // the End key: the last line on top
    Root.Run();
    EXPECT_EQ(window->Viewer->TopLine, 512);
    EXPECT_EQ(TheDesktop->WindowCount(), 1) << "no close icon: Esc leaves the window open";
}

// --- edit mode: typing -------------------------------------------------------------------

TEST_F(ListingWindowTest, TypingFourAndOneAtColumnZeroMakesByteZero41hWithAnAInTheCharacterColumn)
{
    ListingWindow* window = OpenBufferWindow();
    StartEditing();
    Type("4");
    Check([&] {
        EXPECT_TRUE(window->Editing);
        // The byte was FFh. The digit replaces the high nibble and leaves the low one: 4Fh. The
        // second digit then makes 41h.
        EXPECT_EQ(TheBuffer()[0], 0x4F);
        EXPECT_EQ(window->EditColumn, 1) << "the posted Right key came before any other input";
    });
    Type("1");
    // Marks where nothing may be painted: the cell of the next digit and the line's
    // second character.
    Check([&] {
        // Colour 14 is none of the colours the listing uses here, so a pixel that still has it
        // afterwards shows that its cell was not painted again.
        Gfx().PutPixel(DigitX(3) + 3, CellY(0) + 5, 14);
        Gfx().PutPixel(CharacterX(1) + 3, CellY(0) + 5, 14);
    });
    Type("c");
    Check([&] {
        EXPECT_EQ(TheBuffer()[0], 0x41);
        // The cursor went on to column 2, the high digit of byte 1, so FFh becomes CFh.
        EXPECT_EQ(TheBuffer()[1], 0xCF);
        EXPECT_TRUE(ShowsText(DigitX(0), CellY(0), "41", Highlight, Background));
        EXPECT_TRUE(ShowsText(CharacterX(0), CellY(0), "A", Highlight, Background));
        EXPECT_TRUE(ShowsText(DigitX(2), CellY(0), "C", Highlight, Background));
        // Typing into byte 1 changes its character as well, so the second mark is painted over.
        // The mark on the digit of column 3 is the one that must last.
        EXPECT_TRUE(ShowsText(CharacterX(1), CellY(0), "\xCF", Highlight, Background))
            << "the changed character is painted";
        EXPECT_EQ(Pixel(DigitX(3) + 3, CellY(0) + 5), 14) << "only the typed digit's cell";
        EXPECT_EQ(window->EditColumn, 3);
    });
    Root.Key(KbEnter);
    Root.Run();
    EXPECT_FALSE(window->Editing);
    const std::string line = window->Viewer->Lines->GetLine(1);
    // The address takes four characters and two blanks follow, so the first digit is at index 6.
    EXPECT_EQ(line.substr(0, 10), "0000  41 C");
    EXPECT_EQ(line[58], 'A');
    EXPECT_EQ(line, DumpLine(TheBuffer().data(), 0)) << "the listing and the buffer agree";
    EXPECT_TRUE(ShowsText(DigitX(0), CellY(0), "41 CF", TextColour, Background)) << "repainted in the text colour";
    EXPECT_TRUE(Messages.empty()) << "Enter asks nothing";
    EXPECT_EQ(ReadFile(BufferDumpName), OriginalDump) << "BUFFER.TMP waits for the next dump";
}

TEST_F(ListingWindowTest, TypingZeroTwiceOverA41hShowsTheDotInTheCharacterColumn)
{
    TheBuffer()[0x30] = 0x41;
    TheBuffer()[0x31] = 0x1F;
    ListingWindow* window = OpenBufferWindow();
    ASSERT_EQ(window->Viewer->Lines->GetLine(4)[59], '\x1F') << "the dump shows 1Fh as itself";
    StartEditing();
    Keys({KbDown, KbDown, KbDown});
    // The first 0 turns 41h into 01h and the second makes it 00h.
    Type("00");
    Check([&] {
        EXPECT_EQ(TheBuffer()[0x30], 0x00);
        EXPECT_TRUE(ShowsText(CharacterX(0), CellY(3), "\xFA", Highlight, Background));
    });
    Root.Key(KbEnter);
    Root.Run();
    const std::string line = window->Viewer->Lines->GetLine(4);
    EXPECT_EQ(line[58], '\xFA');
    // This byte was not typed over. The whole line is made anew after an edit, so its neighbours
    // follow the edited line's rule as well.
    EXPECT_EQ(line[59], '\xFA') << "an edited line shows 1Fh as a dot too";
}

TEST_F(ListingWindowTest, AtColumn31OfTheLastRowTheCursorStaysAfterADigit)
{
    ListingWindow* window = OpenBufferWindow();
    StartEditing();
    // Column 31 is the low digit of the row's last byte.
    Keys({KbCtrlEnd});
    Type("5");
    Check([&] {
        EXPECT_EQ(window->EditColumn, 31);
        EXPECT_EQ(window->EditRow, LastRow);
    });
    Type("a");
    Root.Key(KbEnter);
    Root.Run();
    // Byte 16 * 20 + 15 = 335 goes from FFh to F5h and then to FAh. Since the cursor did not move,
    // the second digit lands on the first.
    EXPECT_EQ(TheBuffer()[16 * LastRow + 15], 0xFA) << "the last nibble took both digits";
    EXPECT_EQ(window->EditColumn, 31);
    EXPECT_EQ(window->EditRow, LastRow);
}

TEST_F(ListingWindowTest, DigitsOnRowsWithoutADumpLineChangeNothing)
{
    std::vector<uint8_t> bytes(64, 0x11);
    ASSERT_TRUE(WriteDump(bytes.data(), ReadDumpName, 64, User())); // four lines, as for an AT89C1051 block
    // The window is made by hand because the dump comes from a separate 64 byte block and not from
    // the buffer, which stays erased.
    auto* window = new ListingWindow(BufferWindowBounds, "Read", ReadDumpName);
    TheDesktop->InsertWindow(Own(window));
    Window = window;
    StartEditing();
    Keys({KbCtrlEnd}); // the bottom row whatever the number of lines
    Check([&] {
        EXPECT_EQ(window->EditColumn, 31);
        EXPECT_EQ(window->EditRow, LastRow);
    });
    // Taken while the queue is still waiting, so before edit mode starts. The later comparison
    // holds because the cursor begins in its hidden phase and no time passes on the test's clock.
    const std::vector<uint8_t> screen = ScreenPixels();
    Type("7");
    Check([&] {
        EXPECT_EQ(window->EditColumn, 31);
        EXPECT_EQ(ScreenPixels(), screen) << "nothing painted";
    });
    Root.Key(KbEnter);
    Root.Run();
    // The typed 7 would have gone to byte 335 of the buffer, a place that the four lines on screen
    // do not show.
    BufferImage erased;
    erased.fill(0xFF);
    EXPECT_EQ(TheBuffer(), erased) << "buffer untouched";
    EXPECT_EQ(window->Viewer->LineCount(), 4);
}

// --- edit mode: moving the cursor ------------------------------------------------------------

TEST_F(ListingWindowTest, KeysMoveTheCursorWithinTheVisibleRows)
{
    ListingWindow* window = OpenBufferWindow();
    struct Step {
        uint16_t key;
        int column;
        int row;
    };
    // Each step starts where the one before ended, so the order matters. Right at column 31 goes
    // to column 0 of the next row and Left undoes that, but at the first and last cell the cursor
    // stays. PgDn and a letter that is no digit change nothing.
    const Step steps[] = {
        {KbLeft, 0, 0},    {KbUp, 0, 0},   {KbRight, 1, 0},    {KbEnd, 31, 0},      {KbRight, 0, 1},
        {KbLeft, 31, 0},   {KbHome, 0, 0}, {KbDown, 0, 1},     {KbCtrlEnd, 31, 20}, {KbDown, 31, 20},
        {KbRight, 31, 20}, {KbUp, 31, 19}, {KbCtrlHome, 0, 0}, {KbPgDn, 0, 0},      {KeyOf('x'), 0, 0},
    };
    StartEditing();
    for (const Step& s : steps) {
        Root.Key(s.key);
        // The step is captured by value, because the check runs long after the loop has moved on.
        Check([&window, s] {
            EXPECT_EQ(window->EditColumn, s.column) << std::hex << s.key;
            EXPECT_EQ(window->EditRow, s.row) << std::hex << s.key;
        });
    }
    Root.Key(KbEnter);
    Root.Run();
    EXPECT_EQ(window->Viewer->TopLine, 1) << "the keys do not scroll while editing";
}

TEST_F(ListingWindowTest, ClicksPutTheCursorOnTheNearestDigitAndAClickOnPgDnOnlyMovesIt)
{
    ListingWindow* window = OpenBufferWindow();
    const int left = window->Bounds.AX + 10;         // left of the first digit
    const int right = window->Viewer->Bounds.BX - 5; // right of the character column
    StartEditing();
    // Four pixels above the cursor's line is still inside row 1.
    Root.Click(left, CursorY(1) - 4);
    Check([&] {
        EXPECT_EQ(window->EditColumn, 0);
        EXPECT_EQ(window->EditRow, 1);
    });
    Root.Click(right, CursorY(5));
    Check([&] {
        EXPECT_EQ(window->EditColumn, 31);
        EXPECT_EQ(window->EditRow, 5);
    });
    Root.Click(DigitX(17) + 1, CellY(2) + 6); // on the digit of column 17
    Check([&] {
        EXPECT_EQ(window->EditColumn, 17);
        EXPECT_EQ(window->EditRow, 2);
    });
    const int pgDnX = window->Bounds.AX + 160;
    const int pgDnY = window->Bounds.BY - 14;
    // During editing the click does not reach the button. Its height is held to the last row, and
    // its x picks the nearest digit, which is column 8.
    Root.Click(pgDnX, pgDnY);
    Check([&] {
        EXPECT_EQ(window->EditRow, LastRow) << "below the rows: the last row";
        EXPECT_EQ(window->EditColumn, 8);
    });
    Root.Click(window->Bounds.AX - 1, 20); // outside the window: ignored
    Check([&] { EXPECT_EQ(window->EditRow, LastRow); });
    Root.Key(KbEnter);
    Root.Run();
    EXPECT_EQ(window->Viewer->TopLine, 1) << "the listing did not scroll";
    // An unmoved listing alone would not rule out a page command still waiting, so the posted
    // commands are searched too.
    for (uint16_t command : PostedCommands())
        EXPECT_NE(command, CmPageDown);
}

TEST_F(ListingWindowTest, TheCursorBlinksByTicksAndIsGoneAfterEditing)
{
    ListingWindow* window = OpenBufferWindow();
    StartEditing();
    Check([&] { EXPECT_FALSE(CursorIn(0, 0, Highlight)) << "the first phase is the hidden one"; });
    Check([&] { Clock.Advance(170); }); // a little over 3 ticks
    Root.Key(KeyOf('x'));               // an event, so that the editor looks at the clock
    Check([&] {
        EXPECT_TRUE(window->BlinkOn);
        EXPECT_TRUE(CursorIn(0, 0, Highlight));
    });
    Check([&] { Clock.Advance(170); });
    Root.Key(KeyOf('x'));
    Check([&] {
        EXPECT_FALSE(window->BlinkOn);
        EXPECT_TRUE(CursorIn(0, 0, Background));
    });
    Check([&] { Clock.Advance(170); });
    Root.Key(KeyOf('x'));
    // The cursor is showing at this point, so its old place has to be cleared before the column
    // changes, or its lines would stay behind.
    Root.Key(KbRight); // moving takes the cursor off at once
    Check([&] {
        EXPECT_FALSE(window->BlinkOn);
        EXPECT_TRUE(CursorIn(0, 0, Background));
        EXPECT_EQ(window->EditColumn, 1);
    });
    // Brings the cursor back into its visible phase at column 1, so that Enter has to take a
    // showing cursor off the screen.
    Check([&] { Clock.Advance(170); });
    Root.Key(KeyOf('x'));
    Root.Key(KbEnter);
    Root.Run();
    EXPECT_FALSE(CursorIn(1, 0, Highlight));
    EXPECT_FALSE(window->BlinkOn);
}

TEST_F(ListingWindowTest, EditingStartsWithTheFirstColumnInView)
{
    ListingWindow* window = OpenBufferWindow();
    // Outside edit mode the Right key scrolls the listing by 8 columns: 1, 9, 17.
    Keys({KbRight, KbRight});
    Root.Run();
    ASSERT_EQ(window->Viewer->LeftColumn, 17);
    StartEditing();
    Type("2");
    Root.Key(KbEnter);
    Root.Run();
    // The cursor's positions are worked out for an unscrolled listing, so edit mode goes back to
    // column 1, and the view stays there afterwards.
    EXPECT_EQ(window->Viewer->LeftColumn, 1);
    EXPECT_EQ(TheBuffer()[0], 0x2F);
    EXPECT_TRUE(ShowsText(DigitX(0), CellY(0), "2F", TextColour, Background));
}

// --- leaving edit mode -----------------------------------------------------------------------

TEST_F(ListingWindowTest, EscThenNoPutsEveryByteBackAndRebuildsTheDump)
{
    // The product is cut to a byte, which gives 00, 07, 0E and so on. Neighbouring bytes and lines
    // differ, so a byte put back in the wrong place shows up.
    for (int i = 0; i < BufferSize; ++i)
        TheBuffer()[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7);
    // Esc in the question counts as No. The second pass can use the same pattern because the first
    // has put it back.
    for (uint16_t answer : {KeyN, KbEsc}) {
        ListingWindow* window = OpenBufferWindow();
        StartEditing();
        Type("12");
        Keys({KbCtrlEnd});
        Type("34");
        // The third edit is in the middle of the screen, so the restore has to cover several lines
        // and not just the one under the cursor.
        Root.Click(DigitX(20), CellY(10) + 4);
        Type("5");
        Root.Key(KbEsc);
        // Queued after the Esc that opens the question, so that the answer finds the box open.
        AnswerMessage(answer);
        Root.Run();
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_EQ(Messages.back(), "Save changes ?");
        EXPECT_EQ(MessageTitles.back(), "Confirm");
        EXPECT_FALSE(window->Editing);
        EXPECT_EQ(TheBuffer(), Original) << "every byte back";
        EXPECT_EQ(ReadFile(BufferDumpName), OriginalDump);
        for (int32_t n = 1; n <= 512; ++n)
            ASSERT_EQ(window->Viewer->Lines->GetLine(n), DumpLine(Original.data() + 16 * (n - 1), 16 * (n - 1))) << n;
        // Five characters from index 6 are the first two bytes, "00 07", where the typed 12 had
        // been.
        EXPECT_TRUE(ShowsText(DigitX(0), CellY(0), DumpLine(Original.data(), 0).substr(6, 5), TextColour, Background));
        TheDesktop->CloseAll();
        // The next pass expects exactly one message again.
        Messages.clear();
    }
}

TEST_F(ListingWindowTest, EscThenYesAndEnterKeepTheEdits)
{
    for (uint16_t end : {KbEsc, KbEnter}) {
        // The edits of the first pass are kept, so the buffer is erased again to make the second
        // pass prove its own.
        TheBuffer().fill(0xFF);
        ListingWindow* window = OpenBufferWindow();
        StartEditing();
        Keys({KbDown});
        Type("0123");
        Root.Key(end);
        // Enter opens no question, so an answer queued for it would be left over as an ordinary
        // key.
        if (end == KbEsc)
            AnswerMessage(KeyY);
        Root.Run();
        EXPECT_EQ(Messages.size(), end == KbEsc ? 1u : 0u);
        EXPECT_EQ(TheBuffer()[16], 0x01);
        EXPECT_EQ(TheBuffer()[17], 0x23);
        EXPECT_EQ(window->Viewer->Lines->GetLine(2), DumpLine(TheBuffer().data() + 16, 16));
        EXPECT_FALSE(window->Editing);
        TheDesktop->CloseAll();
        Messages.clear();
    }
}

TEST_F(ListingWindowTest, ADumpThatCannotBeRewrittenIsReportedAndTheListingShowsTheBuffer)
{
    ListingWindow* window = OpenBufferWindow();
    StartEditing();
    Type("9");
    Check([] {
        // Nothing can replace a directory of that name.
        std::filesystem::remove(BufferDumpName);
        // Done in the middle of editing, after the window has read its dump, so that the rewrite
        // on leaving is what fails.
        std::filesystem::create_directory(BufferDumpName);
    });
    Root.Key(KbEsc);
    AnswerMessage(KeyN);
    // Two boxes come one after the other, the question and then the error, and each needs its
    // answer in the queue.
    AnswerMessage();
    Root.Run();
    ASSERT_EQ(Messages.size(), 2u);
    EXPECT_EQ(Messages[1], "Cannot write BUFFER.TMP.\rThe listing shows the buffer,\rthe file is out of date.");
    EXPECT_EQ(MessageTitles[1], "Error");
    EXPECT_EQ(TheBuffer(), Original);
    // The typed 9 is undone in the listing although the file could not be written, so the lines
    // come from the restored buffer.
    EXPECT_EQ(window->Viewer->Lines->GetLine(1), DumpLine(Original.data(), 0)) << "not the edited line";
    EXPECT_EQ(window->Viewer->LineCount(), 512);
}

TEST_F(ListingWindowTest, TooLittleMemoryRefusesEditMode)
{
    ListingWindow* window = OpenBufferWindow();
    ScriptedUser user; // a box could not be shown with so little memory left
    Memory::SetLimit(1000000000);
    // The memory already in use is not known beforehand. It is measured as a large limit less what
    // is still available under it.
    const int64_t used = 1000000000 - static_cast<int64_t>(Memory::MaxAvail());
    // Leaves 10239 bytes, one short of what edit mode asks for; the second half of the test leaves
    // exactly 10240.
    Memory::SetLimit(used + ListingWindow::EditMemoryNeeded - 1);
    StartEditing();
    Root.Run();
    EXPECT_FALSE(window->Editing);
    EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{"Insufficient RAM."});
    EXPECT_EQ(user.messages[0].flags, MfWarningOK);
    EXPECT_EQ(Memory::MaxAvail(), ListingWindow::EditMemoryNeeded - 1) << "no copy was taken";

    Memory::SetLimit(used + ListingWindow::EditMemoryNeeded);
    StartEditing();
    Check([&] {
        EXPECT_TRUE(window->Editing) << "10240 bytes are enough";
        // The copy for undoing takes the buffer's 8192 bytes, so 2048 of the 10240 are left during
        // editing.
        EXPECT_EQ(Memory::MaxAvail(), ListingWindow::EditMemoryNeeded - sizeof(BufferImage)) << "the copy is charged";
    });
    Root.Key(KbEnter);
    Root.Run();
    EXPECT_EQ(Memory::MaxAvail(), ListingWindow::EditMemoryNeeded) << "and given back";
}

TEST_F(ListingWindowTest, TheHelpContextIs10500WhileEditing)
{
    ListingWindow* window = OpenBufferWindow();
    // Read before editing, so the last check can tell that the window's own context came back,
    // whatever its number is.
    const uint16_t normal = window->GetHelpCtx();
    EXPECT_NE(normal, 10500);
    StartEditing();
    Check([&] { EXPECT_EQ(window->GetHelpCtx(), 10500); });
    Root.Key(KbEnter);
    Root.Run();
    EXPECT_EQ(window->GetHelpCtx(), normal);
}

// --- reloading ----------------------------------------------------------------------------------

TEST_F(ListingWindowTest, ReloadShowsTheNewDumpUnderTheNewTitle)
{
    ListingWindow* window = OpenBufferWindow();
    Keys({KbPgDn});
    Root.Run();
    // The window still shows the old dump after this. The new bytes reach it through the file and
    // Reload.
    TheBuffer().fill(0x5A);
    ASSERT_TRUE(WriteDump(TheBuffer().data(), BufferDumpName, BufferSize, User()));
    window->Reload(BufferDumpName, "P R O C E S S O R");
    EXPECT_EQ(window->Title, "P R O C E S S O R");
    EXPECT_EQ(window->Viewer->TopLine, 21) << "the place is kept";
    EXPECT_EQ(window->Viewer->Lines->GetLine(21), DumpLine(TheBuffer().data() + 320, 320));
    EXPECT_TRUE(ShowsText(window->Viewer->Bounds.AX + 5, window->Viewer->Bounds.AY + 1,
                          DumpLine(TheBuffer().data() + 320, 320), TextColour, Background));

    std::vector<uint8_t> bytes(64, 0);
    ASSERT_TRUE(WriteDump(bytes.data(), ReadDumpName, 64, User()));
    window->Reload(ReadDumpName, "Read");
    EXPECT_EQ(window->Viewer->TopLine, 4) << "a shorter file: its last line on top";
    // The range of the bar has to follow the new file's four lines, or the thumb could ask for
    // lines that are no longer there.
    EXPECT_EQ(window->VScrollBar->Max, 4);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
