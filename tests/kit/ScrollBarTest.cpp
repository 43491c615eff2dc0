// Scroll bars: value and fraction, thumb geometry and painting, dragging within the
// track, the Up and Down keys.
#include "tests/kit/MenusFixture.h"
#include "tests/support/Own.h"

#include "kit/ScrollBar.h"

#include <cmath>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// A 100-pixel track: T = 100 - 2 * 5 = 90.
constexpr Rect BarBounds(600, 100, 608, 200);

// Gives each test a bar with limits 1 and 101 that is already in the root and painted at its
// middle, value 51. SetUp paints it once so that pixel checks have a thumb to look at before the
// first change.
class ScrollBarTest : public MenusTest {
protected:
    void SetUp() override
    {
        MenusTest::SetUp();
        Bar = new ScrollBar(BarBounds, 1, 101);
        Root.Insert(Own(Bar));
        Bar->DrawParts(View::DmAll);
    }

    // The thumb of `fraction` is painted: raised bevel, colour 12 inside.
    ::testing::AssertionResult ThumbAt(double fraction) const
    {
        const Rect t = Bar->ThumbRect(fraction);
        const ColourTable& c = ScrollBarColours;
        if (Pixel(t.AX, t.AY) != c[9] || Pixel(t.BX, t.BY) != c[10])
            return ::testing::AssertionFailure() << "no bevel at " << t.AY << ".." << t.BY;
        // Corners are inclusive and Width() is BX - AX, so the 8 by 10 thumb covers 9 x 11 pixels.
        // Without its one-pixel bevel, (8 - 1) * (10 - 1) = 63 pixels must have colour 12.
        if (CountColour(t.Grown(-1, -1), c[12]) != (t.Width() - 1) * (t.Height() - 1))
            return ::testing::AssertionFailure() << "the thumb's inside is not colour 12";
        return ::testing::AssertionSuccess();
    }

    ScrollBar* Bar = nullptr; // owned by the root
};

} // namespace

TEST_F(ScrollBarTest, SetValueClampsTheFractionToTheRange)
{
    struct Case {
        double value;
        double fraction;
    };
    // The range spans 100, so a value v stands at (v - 1) / 100: 26 gives 0.25. Values beyond a
    // limit end at 0 or 1.
    const Case cases[] = {{-5, 0.0}, {1, 0.0}, {51, 0.5}, {101, 1.0}, {500, 1.0}, {26, 0.25}};
    for (const Case& c : cases) {
        const double before = Bar->Pos;
        Bar->SetValue(c.value);
        EXPECT_DOUBLE_EQ(Bar->Pos, c.fraction) << c.value;
        // OldPos must follow each call, including those where clamping leaves Pos where it was.
        EXPECT_DOUBLE_EQ(Bar->OldPos, before) << c.value;
    }
    double v = 0;
    Bar->SetValue(76);
    Bar->GetValue(v);
    EXPECT_DOUBLE_EQ(v, 76);
}

TEST_F(ScrollBarTest, EqualOrReversedLimitsLeaveTheValueAloneAndNeverGiveANonNumber)
{
    // Both limits are 5, so the span is zero and a plain division by it would give infinity or no
    // number at all.
    ScrollBar flat(Rect(0, 0, 8, 100), 5, 5);
    flat.SetValue(7);
    EXPECT_TRUE(std::isfinite(flat.Pos));
    EXPECT_GE(flat.Pos, 0.0);
    EXPECT_LE(flat.Pos, 1.0);
    // 42 is a marker: GetValue has no value to give for such limits and must leave the caller's
    // variable untouched.
    double v = 42;
    flat.GetValue(v);
    EXPECT_EQ(v, 42);

    ScrollBar reversed(Rect(0, 0, 8, 100), 10, 1);
    reversed.GetValue(v);
    EXPECT_EQ(v, 42);
}

TEST_F(ScrollBarTest, TheThumbStandsWhereItsFractionPutsItWithinTheMargins)
{
    EXPECT_EQ(Bar->TrackLength(), 90);
    // Fractions count from the bottom. The thumb's centre lies at 200 - 5 - 0.5 * 90 = 150 and
    // reaches 5 rows either way, hence 145 to 155.
    EXPECT_EQ(Bar->ThumbRect(0.5), Rect(600, 145, 608, 155));
    EXPECT_EQ(Bar->ThumbRect(0.0), Rect(600, 190, 608, 200));
    EXPECT_EQ(Bar->ThumbRect(1.0), Rect(600, 100, 608, 110));
    EXPECT_TRUE(ThumbAt(0.5));
    EXPECT_EQ(Pixel(604, 120), ScrollBarColours[1]) << "the face around the thumb";
    EXPECT_EQ(Pixel(599, 120), ScrollBarColours[10]) << "the sunken bevel outside Bounds";
}

TEST_F(ScrollBarTest, SetValueAndShowRepaintsOnlyTheThumbWithoutLeavingAnOldOne)
{
    const auto before = ScreenPixels();
    // Twice without a paint in between: the thumb painted at 0.5 must still go.
    Bar->SetValue(11);
    // SetValue(11) has already made 0.1 the last position, though the thumb on the screen is still
    // at 0.5. Erasing only at the previous value would leave that painted thumb behind.
    Bar->SetValueAndShow(91); // fraction 0.9
    EXPECT_TRUE(ThumbAt(0.9));
    const Rect old = Bar->ThumbRect(0.5);
    EXPECT_EQ(CountColour(old, ScrollBarColours[1]), (old.Width() + 1) * (old.Height() + 1));
    // Nothing outside the two thumbs changed.
    const Rect now = Bar->ThumbRect(0.9);
    // The new thumb covers rows 109 to 119 and the old one 145 to 155. These three bands and the
    // strip left of the bar must keep their pixels.
    EXPECT_TRUE(AreaUnchanged(before, Rect(0, 0, 639, now.AY - 1)));
    EXPECT_TRUE(AreaUnchanged(before, Rect(0, now.BY + 1, 639, old.AY - 1)));
    EXPECT_TRUE(AreaUnchanged(before, Rect(0, old.BY + 1, 639, 479)));
    EXPECT_TRUE(AreaUnchanged(before, Rect(0, 0, 599, 479)));

    const auto settled = ScreenPixels();
    Bar->SetValueAndShow(91);
    EXPECT_EQ(ScreenPixels(), settled) << "no change, no paint";
}

TEST_F(ScrollBarTest, DraggingTheThumbFollowsThePointerAndStopsAtTheEndsOfTheTrack)
{
    std::vector<double> seen;
    // Reads the position between two moves, so each entry of seen belongs to the move queued just
    // before it.
    const auto note = [&] { seen.push_back(Bar->Pos); };
    Root.Press(604, 150); // the thumb's middle
    Root.MoveMouse(604, 149);
    Record(note);
    Root.MoveMouse(604, 140);
    Record(note);
    Root.MoveMouse(604, 20); // far above the bar
    Record(note);
    Record([&] { EXPECT_TRUE(ThumbAt(1.0)); });
    // The thumb was grabbed at its centre, which is row 105 at the top end. A pointer at 100 is
    // still beyond that, so the drag may not start back down yet.
    Root.MoveMouse(604, 100); // still above the grab point's reach: the thumb stays
    Record(note);
    Root.MoveMouse(604, 300); // far below
    Record(note);
    Root.MoveMouse(604, 195); // back to where the bottom thumb was grabbed
    Record(note);
    Root.Release(604, 195);
    Root.Run();
    ASSERT_EQ(seen.size(), 6u);
    // The track has 90 steps, so one pixel of pointer movement changes the fraction by 1/90.
    EXPECT_DOUBLE_EQ(seen[0], 0.5 + 1.0 / 90);
    EXPECT_DOUBLE_EQ(seen[1], 0.5 + 10.0 / 90);
    EXPECT_DOUBLE_EQ(seen[2], 1.0);
    EXPECT_DOUBLE_EQ(seen[3], 1.0);
    EXPECT_DOUBLE_EQ(seen[4], 0.0);
    EXPECT_DOUBLE_EQ(seen[5], 0.0);
    EXPECT_TRUE(ThumbAt(0.0));
    EXPECT_EQ(CountColour(Bar->ThumbRect(1.0).Grown(-1, -1), ScrollBarColours[12]), 0) << "no thumb left at the top";
}

TEST_F(ScrollBarTest, APressBesideTheThumbDoesNotMoveIt)
{
    Root.Click(604, 120);
    Root.Run();
    EXPECT_DOUBLE_EQ(Bar->Pos, 0.5);
}

TEST_F(ScrollBarTest, UpAndDownStepByOneHundredthOfTheBarAndStopAtTheMargins)
{
    Root.Key(KbUp);
    Root.Run();
    EXPECT_DOUBLE_EQ(Bar->Pos, 0.51);
    EXPECT_TRUE(ThumbAt(0.51)) << "the owner repainted the thumb";

    int steps = 0;
    double last = -1;
    // Runs until a key no longer changes Pos. The start value -1 lets the first round in, and the
    // bound of 1000 keeps a bar that never settles from hanging the test.
    while (Bar->Pos != last && steps < 1000) {
        last = Bar->Pos;
        // A handled key is cleared to EvNothing, so each round needs a new event.
        Event up = Event::ForKey(KbUp);
        Bar->HandleEvent(up);
        EXPECT_EQ(up.What, EvNothing);
        ++steps;
    }
    EXPECT_LE(Bar->Pos, 1.0);
    // ThumbOffset measures the centre from the bottom end: 5 + 1.0 * 90 = 95 at the top.
    EXPECT_EQ(Bar->ThumbOffset(Bar->Pos), 100 - 5) << "stopped at the top margin";
    EXPECT_LT(steps, 100);

    while (Bar->ThumbOffset(Bar->Pos) > 5) {
        Event down = Event::ForKey(KbDown);
        Bar->HandleEvent(down);
    }
    const double bottom = Bar->Pos;
    Event down = Event::ForKey(KbDown);
    Bar->HandleEvent(down);
    EXPECT_DOUBLE_EQ(Bar->Pos, bottom) << "stopped at the bottom margin";
    EXPECT_GE(Bar->Pos, 0.0);
}

TEST_F(ScrollBarTest, OptionsTurnTheKeysAndTheThumbOffAndADisabledBarIgnoresEvents)
{
    Bar->BarOptions = 0;
    Event up = Event::ForKey(KbUp);
    Bar->HandleEvent(up);
    // A key the bar does not use stays an EvKeyDown, so another view can still take it.
    EXPECT_EQ(up.What, EvKeyDown);
    EXPECT_DOUBLE_EQ(Bar->Pos, 0.5);

    Bar->BarOptions = ScrollBar::NoThumb;
    Bar->DrawParts(View::DmAll);
    EXPECT_EQ(CountColour(BarBounds, ScrollBarColours[1]), 9 * 101) << "face only";

    Bar->BarOptions = ScrollBar::ArrowKeys;
    Bar->SetState(View::Disabled, true);
    // The same event serves again because the bar did not consume it above.
    Bar->HandleEvent(up);
    EXPECT_EQ(up.What, EvKeyDown);
    Bar->DrawParts(View::DmAll);
    EXPECT_EQ(Pixel(604, 120), ScrollBarColours[11]);
}

} // namespace VEL52_UNIT
} // namespace
