// The input line: the width limit, marking and replacing, append-only editing,
// refused characters, cursor placement by the mouse, the blinking cursor while the
// program is idle, Ctrl-Enter and the scrolling field of long texts.
#include "tests/kit/KitDesktopFixture.h"
#include "tests/support/Own.h"

#include "kit/InputLine.h"

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

class InputLineTest : public KitDesktopTest {
protected:
    // A non-modal dialog on the desktop holding one input line at (20, 30) from its
    // corner, `width` pixels wide; the line has the focus.
    InputLine* OpenLine(int width, int maxLen, InputLine::Overflow overflow = InputLine::Overflow::FitWidth)
    {
        Box = new Dialog(Rect(0, 0, 300, 100), "Input line");
        Line = new InputLine(Rect(20, 30, 20 + width, 46), maxLen, overflow);
        Box->Insert(Own(Line));
        EXPECT_TRUE(TheDesktop->InsertWindow(Own(Box)));
        return Line;
    }

    void Type(const std::string& text) { Root.Type(text); }

    // Whether the cursor underline is drawn under character cell `column`.
    bool CursorAt(int column) const
    {
        const int x = Line->Bounds.AX + 9 + 8 * column;
        const int y = Line->Bounds.AY + 14;
        const int colour = Line->GetColor(2);
        return Pixel(x + 4, y) == colour && Pixel(x + 4, y + 1) == colour;
    }

    bool CursorShown() const
    {
        return CountColour(Line->Bounds.AX + 7, Line->Bounds.AY + 14, Line->Bounds.BX - 7, Line->Bounds.AY + 15,
                           Line->GetColor(2)) > 0;
    }

    // The colours drawn in character cell `column` of the text row.
    std::set<int> CellColours(int column) const
    {
        const int x = Line->Bounds.AX + 10 + 8 * column;
        return ColoursIn(x, Line->Bounds.AY + 1, x + 7, Line->Bounds.AY + 13);
    }

    Dialog* Box = nullptr;
    InputLine* Line = nullptr;
};

TEST_F(InputLineTest, LineOfHundredPixelsTakesNineCharactersWhateverMaxLenAsks)
{
    OpenLine(100, 40);
    EXPECT_EQ(Line->MaxLen, 9);
    Type("ABCDEFGHIJKL");
    Root.Run();
    EXPECT_EQ(Line->Data, "ABCDEFGHI");
    EXPECT_EQ(Line->CurPos, 10);
    EXPECT_TRUE(CursorAt(9));
    // The ninth character is drawn inside the field, nothing beyond it.
    EXPECT_TRUE(CellColours(8).count(Line->GetColor(2)));
    EXPECT_EQ(ColoursIn(Line->Bounds.BX - 9, Line->Bounds.AY + 1, Line->Bounds.BX - 7, Line->Bounds.AY + 13),
              std::set<int>{Line->GetColor(1)});
    EXPECT_TRUE(TheSpeaker().History().empty()) << "characters beyond the length are refused silently";
}

TEST_F(InputLineTest, TypingIntoAFreshlySelectedLineReplacesItsText)
{
    OpenLine(100, 9);
    Line->SetData("1234");
    Line->DrawParts(View::DmAll);
    EXPECT_TRUE(Line->LineOptions & InputLine::Marked);
    EXPECT_EQ(Line->CurPos, 1);
    // A marked text of the selected line is drawn in the selected colour.
    EXPECT_TRUE(CellColours(0).count(Line->GetColor(3)));
    Type("9");
    Root.Run();
    EXPECT_EQ(Line->Data, "9");
    EXPECT_FALSE(Line->LineOptions & InputLine::Marked);
    EXPECT_TRUE(CellColours(0).count(Line->GetColor(2)));
    EXPECT_FALSE(CellColours(0).count(Line->GetColor(3)));
    EXPECT_EQ(CellColours(1), std::set<int>{Line->GetColor(1)}) << "the old text is gone";
    EXPECT_TRUE(CursorAt(1));
}

TEST_F(InputLineTest, MovingTheCursorRemovesTheMarkAndKeepsTheText)
{
    OpenLine(100, 9);
    Line->SetData("1234");
    Root.Key(KbEnd);
    Type("5");
    Root.Run();
    EXPECT_EQ(Line->Data, "12345");
}

TEST_F(InputLineTest, AppendOnlyLeftDeletesTheLastCharacter)
{
    OpenLine(100, 9);
    Line->LineOptions |= InputLine::AppendOnly;
    Line->SetData("ABC");
    Root.Key(KbLeft);
    Root.Run();
    EXPECT_EQ(Line->Data, "AB");
    EXPECT_EQ(Line->CurPos, 3);
    // Whatever moves the cursor, typing appends.
    Root.Key(KbHome);
    Type("D");
    Root.Run();
    EXPECT_EQ(Line->Data, "ABD");
}

TEST_F(InputLineTest, RefusedCharacterBeepsAndChangesNothing)
{
    OpenLine(100, 2);
    Line->AllowOnly("0123456789ABCDEFabcdef");
    Line->LineOptions |= InputLine::UpperCaseLetters;
    Type("1aG");
    Root.Run();
    EXPECT_EQ(Line->Data, "1A");
    ASSERT_EQ(TheSpeaker().History().size(), 1u);
    EXPECT_EQ(TheSpeaker().History()[0].Hz, 800);
    EXPECT_EQ(TheSpeaker().History()[0].Ms, 100u);
    // Full: an allowed character is refused silently.
    Type("B");
    Root.Run();
    EXPECT_EQ(Line->Data, "1A");
    EXPECT_EQ(TheSpeaker().History().size(), 1u);
}

TEST_F(InputLineTest, ClickPlacesTheCursorBeforeTheCharacterUnderIt)
{
    OpenLine(100, 9);
    Line->LineOptions &= static_cast<uint16_t>(~InputLine::MarkOnSelect);
    Line->SetData("ABCDEF");
    struct Case {
        int dx;
        int curPos;
    };
    const Case cases[] = {
        {10, 1},     // the first character's left edge
        {10 + 8, 2}, // x = AX + 10 + 8k: before character k + 1
        {10 + 8 * 3 + 7, 4},
        {10 + 8 * 8, 7}, // past the end of the text: after the last character
        {1, 1},          // left of the text: before the first character
    };
    for (const Case& c : cases) {
        Root.Click(Line->Bounds.AX + c.dx, Line->Bounds.AY + 8);
        Root.Run();
        EXPECT_EQ(Line->CurPos, c.curPos) << "click at AX+" << c.dx;
    }
    EXPECT_EQ(Line->Data, "ABCDEF");
}

TEST_F(InputLineTest, EditingKeysChangeTheTextAtTheCursor)
{
    OpenLine(100, 9);
    Line->LineOptions &= static_cast<uint16_t>(~InputLine::MarkOnSelect);
    Line->SetData("ABCD");
    Root.Key(KbHome);
    Root.Key(KbRight);
    Root.Key(KbDel);  // A|CD
    Type("x");        // Ax|CD
    Root.Key(KbBack); // A|CD
    Root.Key(KbEnd);
    Root.Key(KbRight); // stays after the last character
    Type("e");
    Root.Run();
    EXPECT_EQ(Line->Data, "ACDe");
    EXPECT_EQ(Line->CurPos, 5);
    EXPECT_TRUE(CursorAt(4));
}

TEST_F(InputLineTest, CtrlEnterRestoresTheDefaultText)
{
    OpenLine(100, 9);
    Line->Default = "FFFF";
    Type("12");
    Root.Key(KbCtrlEnter);
    Root.Run();
    EXPECT_EQ(Line->Data, "FFFF");
}

// An input line that reports every paint.
class WatchedLine : public InputLine {
public:
    using InputLine::InputLine;
    void Draw() override
    {
        InputLine::Draw();
        if (AfterDraw)
            AfterDraw();
    }
    std::function<void()> AfterDraw;
};

// Idle events come between inputs while a dialog runs modally: the line asks the event
// driver to wake the program at its next blink, so an idle program still blinks.
TEST_F(InputLineTest, CursorBlinksWhileTheProgramIsIdle)
{
    auto* dialog = new Dialog(Rect(0, 0, 300, 100), "Blink");
    auto* line = new WatchedLine(Rect(20, 30, 120, 46), 9);
    Line = line;
    dialog->Insert(Own(Line));
    bool shownAtLastPaint = false;
    line->AfterDraw = [&] { shownAtLastPaint = CursorShown(); };
    uint64_t waited = 0;
    Type("7");
    Root.Step([&] {
        EXPECT_TRUE(shownAtLastPaint);
        const uint64_t before = Clock.NowMs();
        Events().ScheduleWake(10000); // a bound, in case the line asked for nothing
        Events().Wait();
        waited = Clock.NowMs() - before;
    });
    TheDesktop->ExecView(dialog); // the end of the script brings one idle event
    EXPECT_FALSE(shownAtLastPaint) << "the idle event hid the cursor";
    EXPECT_FALSE(Line->LineOptions & InputLine::BlinkVisible);
    EXPECT_GT(waited, 0u);
    EXPECT_LE(waited, MsFromTicks(InputLine::BlinkTicks));
    delete dialog;
}

TEST_F(InputLineTest, LongTextScrollsInsideAFieldThatDoesNotFitIt)
{
    OpenLine(100, 255, InputLine::Overflow::Scroll);
    EXPECT_EQ(Line->MaxLen, 255);
    const std::string text = "abcdefghijklmnopqrst";
    Type(text);
    Root.Run();
    EXPECT_EQ(Line->Data, text);
    EXPECT_EQ(Line->FirstPos, 11) << "the cursor stays in the last column";
    EXPECT_TRUE(CursorAt(9));
    EXPECT_EQ(ColoursIn(Line->Bounds.BX - 9, Line->Bounds.AY + 1, Line->Bounds.BX - 7, Line->Bounds.AY + 13),
              std::set<int>{Line->GetColor(1)});
    const std::vector<uint8_t> scrolled = ScreenPixels();
    Root.Key(KbHome);
    Root.Run();
    EXPECT_EQ(Line->FirstPos, 0);
    EXPECT_TRUE(CursorAt(0));
    EXPECT_NE(ScreenPixels(), scrolled) << "the start of the text is shown again";
    // A click in the scrolled field counts from the first character shown.
    Root.Key(KbEnd);
    Root.Click(Line->Bounds.AX + 10 + 8 * 2, Line->Bounds.AY + 8);
    Root.Run();
    EXPECT_EQ(Line->CurPos, 11 + 3);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
