// The wait notice and the progress window: their lines and bar, the hourglass and the
// pointer given back, the screen put back, and closing twice.
#include "tests/support/ControlsFixture.h"
#include "tests/support/Own.h"

#include "kit/StaticText.h"
#include "services/WaitWindow.h"

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// Tests that watch the screen, the pointer and the desktop's window count while a busy window
// opens, changes and closes.
class WaitWindowTest : public ControlsTest {
protected:
    // Filled pixels of the bar on its middle row.
    static int BarPixels(const ProgressWindow& window)
    {
        // The bar is measured by colour on one row, so what counts is the pixels drawn and not the
        // stored Progress. The frame's outermost columns are left out of the count.
        const Rect frame = window.BarFrame();
        return CountColour(frame.AX + 1, frame.AY + 8, frame.BX - 1, frame.AY + 8, window.GetColor(2));
    }
};

TEST_F(WaitWindowTest, ProgressBarNeverShrinksAndFillsExactly200PixelsAt100)
{
    // With a pattern behind the window, a background put back wrongly shows up in the final screen
    // comparison; a plain one could hide it.
    PaintPattern();
    const std::vector<uint8_t> before = ScreenPixels();
    OpenProgress("Reading (Esc)");
    ProgressWindow* window = CurrentProgress();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Title, "Reading (Esc)");
    EXPECT_EQ(window->Bounds.Width(), 224);
    EXPECT_EQ(window->Bounds.Height(), 70);
    EXPECT_EQ(window->Flags, 0) << "no icons, not movable";
    EXPECT_EQ(BarPixels(*window), 0);
    // Each percent is two pixels wide: 70 gives 140, and 100 gives the full 200.
    SetProgress(70);
    EXPECT_EQ(BarPixels(*window), 140);
    // A lower value is ignored altogether: the drawn bar stays at 140 pixels and Progress stays
    // 70.
    SetProgress(50);
    EXPECT_EQ(BarPixels(*window), 140);
    EXPECT_EQ(window->Progress, 70);
    SetProgress(100);
    EXPECT_EQ(BarPixels(*window), 200);
    const int ax = window->Bounds.AX, ay = window->Bounds.AY;
    // Both ends of the range count: columns 12 to 211 are 200 and rows 34 to 46 are 13, so 2600
    // pixels must be filled.
    EXPECT_EQ(CountColour(ax + 12, ay + 34, ax + 211, ay + 46, window->GetColor(2)), 200 * 13);
    // Columns 11 and 212 lie just outside the bar, so together with the count above they pin its
    // exact ends.
    EXPECT_NE(Pixel(ax + 11, ay + 40), window->GetColor(2));
    EXPECT_NE(Pixel(ax + 212, ay + 40), window->GetColor(2));
    // The sunken frame: dark top and left, light bottom and right.
    EXPECT_EQ(Pixel(ax + 100, ay + 32), window->GetColor(10));
    EXPECT_EQ(Pixel(ax + 10, ay + 40), window->GetColor(10));
    EXPECT_EQ(Pixel(ax + 100, ay + 48), window->GetColor(9));
    EXPECT_EQ(Pixel(ax + 214, ay + 40), window->GetColor(9));
    // Unlimited, 250 would ask for 500 pixels, more than twice the window's width of 224.
    SetProgress(250);
    EXPECT_EQ(BarPixels(*window), 200) << "beyond 100 the bar stays in its frame";
    CloseProgress();
    EXPECT_EQ(CurrentProgress(), nullptr);
    EXPECT_EQ(ScreenPixels(), before);
}

TEST_F(WaitWindowTest, PointerShownBeforeTheProgressWindowComesBackAfterIt)
{
    // The hourglass round shows that closing brings back the shape that was there before, not
    // simply an arrow.
    for (PointerShape shape : {PointerShape::Arrow, PointerShape::Hourglass}) {
        SetMousePointer(shape);
        OpenWorking();
        ASSERT_NE(CurrentProgress(), nullptr);
        EXPECT_EQ(CurrentProgress()->Title, "Working ...");
        EXPECT_EQ(Events().CurrentPointerShape(), PointerShape::Hourglass);
        CloseProgress();
        EXPECT_EQ(Events().CurrentPointerShape(), shape);
    }
    // Closing again does nothing, not even a pointer change.
    SetMousePointer(PointerShape::FourWay);
    CloseProgress();
    EXPECT_EQ(Events().CurrentPointerShape(), PointerShape::FourWay);
}

TEST_F(WaitWindowTest, ProgressWindowRepaintKeepsTheFilledPart)
{
    OpenProgress("Programming (Esc)");
    SetProgress(30);
    // A full repaint has to draw the bar from the stored progress: 30 percent is 60 pixels again,
    // without another SetProgress.
    CurrentProgress()->DrawParts(View::DmAll);
    EXPECT_EQ(BarPixels(*CurrentProgress()), 60);
}

TEST_F(WaitWindowTest, NoticeShowsItsLinesAndAnEmptyThirdOne)
{
    SetMousePointer(PointerShape::Arrow);
    OpenWaitNotice("Checking Intel HEX file\rformat.");
    Dialog* notice = CurrentWaitNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->Title, "Wait please ...");
    EXPECT_EQ(notice->Bounds.Width(), 260);
    EXPECT_EQ(notice->Bounds.Height(), 100);
    EXPECT_EQ(notice->Flags, 0);
    EXPECT_EQ(TheDesktop->TopWindow(), notice);
    std::vector<StaticText*> lines = ChildrenOf<StaticText>(*notice);
    // The children come back with the last line first; reversed, index k is the line's place from
    // the top.
    std::reverse(lines.begin(), lines.end());
    ASSERT_EQ(lines.size(), 3u);
    const char* texts[] = {"Checking Intel HEX file", "format.", ""};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(lines[k]->Text, texts[k]);
        // A character is 8 pixels wide, so "format." with 7 of them is 56 wide and its rectangle
        // is (10, 40, 66, 52). The empty third line has no width but still takes its place 15
        // pixels lower.
        const int width = 8 * static_cast<int>(lines[k]->Text.size());
        EXPECT_EQ(Relative(*lines[k]), Rect(10, 25 + 15 * k, 10 + width, 37 + 15 * k));
    }
    EXPECT_EQ(Events().CurrentPointerShape(), PointerShape::Hourglass);
    CloseWaitNotice();
    EXPECT_EQ(CurrentWaitNotice(), nullptr);
    EXPECT_EQ(TheDesktop->WindowCount(), 0);
    EXPECT_EQ(Events().CurrentPointerShape(), PointerShape::Arrow);
}

TEST_F(WaitWindowTest, UserCannotCloseTheNotice)
{
    OpenWaitNotice("Setting lock bits.");
    // Both keys are queued and then handled by Run; neither may take the notice off the desktop.
    Root.Key(KbEsc);
    Root.Key(KbAltF3);
    Root.Run();
    EXPECT_NE(CurrentWaitNotice(), nullptr);
    EXPECT_EQ(TheDesktop->WindowCount(), 1);
}

TEST_F(WaitWindowTest, SecondNoticeReplacesTheFirstAndLeavesNothingBehind)
{
    PaintPattern();
    const std::vector<uint8_t> before = ScreenPixels();
    SetMousePointer(PointerShape::Arrow);
    OpenWaitNotice("One");
    // The second notice must give back what the first one saved before saving its own. Otherwise
    // the single close below would leave the first notice's picture or its hourglass behind.
    OpenWaitNotice("Two\rlines");
    EXPECT_EQ(TheDesktop->WindowCount(), 1);
    CloseWaitNotice();
    EXPECT_EQ(ScreenPixels(), before);
    EXPECT_EQ(Events().CurrentPointerShape(), PointerShape::Arrow);
}

TEST_F(WaitWindowTest, ClosingTakesTheBusyWindowEvenWhenAnotherIsAboveIt)
{
    OpenProgress("Comparing (Esc)");
    auto* other = new Window(Rect(10, 10, 300, 200), "Other");
    ASSERT_TRUE(TheDesktop->InsertWindow(Own(other)));
    // The progress window is no longer on top here, so closing has to remove that very window, not
    // whichever is topmost.
    CloseProgress();
    ASSERT_EQ(TheDesktop->WindowCount(), 1);
    EXPECT_EQ(TheDesktop->TopWindow(), other);
    EXPECT_EQ(CurrentProgress(), nullptr);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
