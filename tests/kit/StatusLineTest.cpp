// The status line: hints by help context, no repaint for an unchanged context, the
// repaint of the changed tail only, and the click that asks for help.
#include "tests/kit/MenusFixture.h"
#include "tests/support/Own.h"

#include "kit/StatusLine.h"

#include <map>
#include <string>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// A status line with the application's kind of table.
class HintLine : public StatusLine {
public:
    explicit HintLine(const Rect& bounds) : StatusLine(bounds) {}
    std::string Hint(uint16_t context) override
    {
        ++Asked;
        const auto found = Hints.find(context);
        return found == Hints.end() ? std::string() : found->second;
    }
    std::map<uint16_t, std::string> Hints;
    int Asked = 0;
};

// A view whose help context the line shows while it is the root's current child.
class Focusable : public View {
public:
    Focusable() : View(Rect(100, 100, 200, 120)) {}
    void Draw() override {}
};

class StatusLineTest : public MenusTest {
protected:
    void SetUp() override
    {
        MenusTest::SetUp();
        Line = new HintLine(Rect(3, 460, 636, 476));
        Line->Hints = {{10002, "Read processor into buffer."},
                       {10001, "Read processor and show it's contents."},
                       {10007, "Check whether only FFh appears in processor."}};
        Target = new Focusable();
        Root.Insert(Own(Line));
        Root.Insert(Own(Target)); // selectable: the root's current child
        Line->DrawParts(View::DmAll);
    }

    void ShowContext(uint16_t context)
    {
        Target->HelpCtx = context;
        Line->Update();
    }

    // Column of character k (1-based) of the text.
    int CharX(int k) const { return Line->Bounds.AX + 10 + CharWidth * k; }

    HintLine* Line = nullptr;    // owned by the root
    Focusable* Target = nullptr; // owned by the root
};

} // namespace

TEST_F(StatusLineTest, TheHintOfTheCurrentViewsContextIsShownAndAnUnchangedContextRepaintsNothing)
{
    ShowContext(10002);
    EXPECT_EQ(Line->Text, "Read processor into buffer.");
    EXPECT_EQ(Line->LastCtx, 10002);
    EXPECT_GT(CountColour(Rect(CharX(1), 462, CharX(27) + 7, 475), StatusLineColours[2]), 50);

    const int asked = Line->Asked;
    Gfx().PutPixel(CharX(3) + 1, 470, 14); // a mark that any repaint would remove
    const auto marked = ScreenPixels();
    Line->Update();
    EXPECT_EQ(Line->Asked, asked) << "the same context asks for no hint";
    EXPECT_EQ(ScreenPixels(), marked);
}

TEST_F(StatusLineTest, AChangedHintIsRepaintedFromItsFirstDifferingCharacterOn)
{
    ShowContext(10002); // "Read processor into buffer."
    // Marks in every cell of the old text: those before the first change must survive.
    for (int k = 1; k <= 27; ++k)
        Gfx().PutPixel(CharX(k) + 3, 474, 14);
    const auto marked = ScreenPixels();

    ShowContext(10001); // "Read processor and show it's contents."
    EXPECT_EQ(Line->OldText, "Read processor into buffer.");
    ASSERT_EQ(Line->FirstChange(), 16u); // "Read processor " is common
    EXPECT_TRUE(AreaUnchanged(marked, Rect(0, 0, CharX(16) - 1, 479))) << "nothing left of character 16";
    EXPECT_TRUE(AreaUnchanged(marked, Rect(0, 0, 639, 461))) << "nothing above the text";

    // From character 16 on, the line shows what a full paint of the new text shows.
    const auto after = ScreenPixels();
    Line->DrawParts(View::DmAll);
    EXPECT_TRUE(AreaUnchanged(after, Rect(CharX(16), 462, Line->Bounds.BX - 1, 475)));
    EXPECT_EQ(Pixel(CharX(16) + 3, 474), StatusLineColours[1]) << "the mark in the tail was painted over";
}

TEST_F(StatusLineTest, AShorterHintClearsTheOldTailAndAnUnknownContextShowsNothing)
{
    ShowContext(10007); // the long one
    ShowContext(10002);
    const Rect tail(CharX(28), 462, CharX(44) + 7, 475);
    EXPECT_EQ(CountColour(tail, StatusLineColours[1]), (tail.Width() + 1) * (tail.Height() + 1));

    ShowContext(4321);
    EXPECT_EQ(Line->Text, "");
    const Rect all(CharX(1), 462, CharX(44) + 7, 475);
    EXPECT_EQ(CountColour(all, StatusLineColours[1]), (all.Width() + 1) * (all.Height() + 1));
}

TEST_F(StatusLineTest, AFullRepaintDrawsTheWholeTextAndForgetForcesTheNextUpdate)
{
    ShowContext(10002);
    const auto shown = ScreenPixels();
    PaintPattern();
    Line->DrawParts(View::DmAll); // the screen was rebuilt under it
    EXPECT_TRUE(AreaUnchanged(shown, Line->Bounds.Grown(1, 1)));

    const int asked = Line->Asked;
    Line->Forget();
    Line->Update();
    EXPECT_EQ(Line->Asked, asked + 1);
    EXPECT_EQ(Line->Text, "Read processor into buffer.");
}

TEST_F(StatusLineTest, TheModalViewsContextWinsOverTheOwners)
{
    Target->HelpCtx = 10002;
    Focusable modal;
    modal.HelpCtx = 10001;
    ::TopView = &modal;
    Line->Update();
    ::TopView = nullptr;
    EXPECT_EQ(Line->Text, "Read processor and show it's contents.");
}

TEST_F(StatusLineTest, AClickOnTheLineAsksForHelp)
{
    Root.Click(300, 468);
    Root.Run();
    EXPECT_EQ(PostedCommands(), (std::vector<uint16_t>{CmHelp}));
}

TEST_F(StatusLineTest, TextLongerThanTheLineIsCutInsideIt)
{
    Line->Hints[1] = std::string(79, 'W');
    ShowContext(1);
    EXPECT_EQ(Line->Text.size(), 79u);
    // The last cell that fits ends left of BX: the columns BX - 1 and BX stay background.
    const Rect edge(Line->Bounds.BX - 1, 462, Line->Bounds.BX, 475);
    EXPECT_EQ(CountColour(edge, StatusLineColours[1]), 2 * 14);
}

} // namespace VEL52_UNIT
} // namespace
