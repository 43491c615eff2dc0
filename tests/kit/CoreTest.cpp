// Rectangles, the event record's stored form, and hot letters.
#include "kit/ColourTable.h"
#include "kit/Drawing.h"
#include "kit/Event.h"
#include "kit/Rect.h"
#include "kit/View.h"

#include <gtest/gtest.h>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

// The rectangle is half-open: (29, 39) is its last point inside, while x = 30 or y = 40 is already
// out. A view built on it must follow the same rule.
TEST(Rect, RightAndBottomEdgesAreOutside)
{
    const Rect r(10, 20, 30, 40);
    struct Case {
        Point P;
        bool Inside;
    } cases[] = {
        {{10, 20}, true},  {{29, 39}, true}, {{30, 20}, false}, {{10, 40}, false},
        {{30, 40}, false}, {{9, 25}, false}, {{15, 19}, false}, {{29, 20}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.Contains(c.P), c.Inside) << c.P.X << "," << c.P.Y;
    View view(r);
    EXPECT_FALSE(view.ContainsPoint({30, 30}));
    EXPECT_TRUE(view.ContainsPoint({10, 20}));
}

// Here the far edges belong to the rectangle, so (30, 40) is inside and only x = 31 or y = 41
// falls out. The near edges are the same as in Contains.
TEST(Rect, TheInclusiveHitTestCountsTheRightAndBottomEdges)
{
    const Rect r(10, 20, 30, 40);
    struct Case {
        Point P;
        bool Inside;
    } cases[] = {
        {{10, 20}, true},  {{30, 40}, true},  {{30, 20}, true}, {{10, 40}, true},
        {{31, 40}, false}, {{30, 41}, false}, {{9, 20}, false}, {{10, 19}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.ContainsInclusive(c.P), c.Inside) << c.P.X << "," << c.P.Y;
}

TEST(Rect, GrowMoveIntersectAndEmptiness)
{
    Rect r(10, 10, 20, 20);
    // Growing moves each side outwards, so the width rises by twice the amount: 2 on x turns
    // 10..20 into 8..22. Negative amounts shrink.
    EXPECT_EQ(r.Grown(2, 3), Rect(8, 7, 22, 23));
    EXPECT_EQ(r.Grown(-1, -1), Rect(11, 11, 19, 19));
    EXPECT_EQ(r.Moved(5, -5), Rect(15, 5, 25, 15));
    // The larger of the near edges and the smaller of the far ones: x from 15 to 20, y from 10 to
    // 12.
    EXPECT_EQ(r.Intersection(Rect(15, 0, 40, 12)), Rect(15, 10, 20, 12));
    // Touching edges share no point under the half-open rule.
    EXPECT_FALSE(r.Intersects(Rect(20, 10, 30, 20)));
    // One shared pixel, (19, 19), is enough.
    EXPECT_TRUE(r.Intersects(Rect(19, 19, 30, 30)));
    EXPECT_TRUE(Rect(5, 5, 5, 9).IsEmpty());
    // A bottom edge above the top counts as empty, just like the zero width in the line before.
    EXPECT_TRUE(Rect(5, 9, 9, 8).IsEmpty());
}

TEST(EventRecord, StoredFormKeepsTheDemoLayout)
{
    const Event mouse = Event::ForMouse(EvMouseDown, 1, 0x0123, 0x01DF);
    const Event::Stored m = mouse.ToStored();
    // Words are stored low byte first: the kind 0x0001, the buttons in the third byte, then x
    // 0x0123 as 23 01 and y 0x01DF as DF 01.
    EXPECT_EQ(m, (Event::Stored{0x01, 0x00, 0x01, 0x00, 0x23, 0x01, 0xDF, 0x01}));

    const Event::Stored k = Event::ForKey(KbAltX).ToStored();
    EXPECT_EQ(k, (Event::Stored{0x10, 0x00, 0x00, 0x2D, 0, 0, 0, 0}));

    int anything = 0;
    const Event::Stored c = Event::ForCommand(1012, &anything).ToStored();
    // The command 1012 is 0x03F4 and is stored as F4 03. The pointer given with it leaves no
    // trace; the last four bytes are zero.
    EXPECT_EQ(c, (Event::Stored{0x00, 0x01, 0xF4, 0x03, 0, 0, 0, 0}));

    for (const Event& e : {mouse, Event::ForKey(KbAltX), Event::ForCommand(1012, &anything)}) {
        const Event::Stored bytes = e.ToStored();
        const Event back = Event::FromStored(bytes);
        EXPECT_EQ(back.What, e.What);
        EXPECT_EQ(back.ToStored(), bytes);
        // A pointer cannot come back from a file.
        EXPECT_EQ(back.Info, nullptr);
    }
    const Event back = Event::FromStored(m);
    EXPECT_EQ(back.Where, (Point{0x123, 0x1DF}));
    EXPECT_EQ(back.Buttons, 1);
}

TEST(EventRecord, NegativeMousePositionsSurviveTheRecord)
{
    // Positions take 16 bits each: -3 is stored as FD FF and has to be read back as signed, or it
    // would return as 65533.
    const Event e = Event::ForMouse(EvMouseMove, 0, -3, -1);
    EXPECT_EQ(Event::FromStored(e.ToStored()).Where, (Point{-3, -1}));
}

TEST(HotLetters, TildesAreRemovedAndThePositionKept)
{
    // The hot position counts from 1 in the cleaned text, and 0 means none. In "1. a 2. bit" the 2
    // is the sixth character. A tilde at the very end is removed but has no character after it to
    // mark.
    struct Case {
        const char* Caption;
        const char* Clean;
        int Hot;
    } cases[] = {
        {"O~K~", "OK", 2},  {"~Y~es", "Yes", 1}, {"Cancel", "Cancel", 0}, {"1. a ~2~. bit", "1. a 2. bit", 6},
        {"end~", "end", 0},
    };
    for (const Case& c : cases) {
        // StripHotMark changes the string it is given, so it gets a copy and the caption stays
        // whole for the message.
        std::string text = c.Caption;
        EXPECT_EQ(StripHotMark(text), c.Hot) << c.Caption;
        EXPECT_EQ(text, c.Clean);
    }
}

TEST(HotLetters, KeyMatchesByCharacterOrAltCode)
{
    // The low byte of a key code is the character and the high byte the scan code. 0x79 is "y" and
    // matches "Y" because case is ignored.
    EXPECT_TRUE(KeyMatchesHot(0x1579, 'Y'));  // "y"
    EXPECT_TRUE(KeyMatchesHot(0x1559, 'y'));  // "Y"
    // With Alt the low byte is 0, so only the scan code, 0x15, can tell which letter was pressed.
    EXPECT_TRUE(KeyMatchesHot(0x1500, 'Y'));  // Alt-Y
    EXPECT_FALSE(KeyMatchesHot(0x316E, 'Y')); // "n"
    // A caption without a hot letter has 0 here. It must not match the zero character byte of an
    // Alt key.
    EXPECT_FALSE(KeyMatchesHot(0x1500, 0));
    EXPECT_TRUE(KeyMatchesHot(0x0231, '1'));
    EXPECT_TRUE(KeyMatchesHot(0x7800, '1')); // Alt-1
}

TEST(ColourTables, RowsMapToTheirClassesAndStartAsTheColourScheme)
{
    EXPECT_EQ(ClassColours(1000), &ViewColours);
    EXPECT_EQ(ClassColours(1001), &WindowColours);
    EXPECT_EQ(ClassColours(1006), &DialogColours);
    EXPECT_EQ(ClassColours(1024), &IconButtonColours);
    // Numbers without a colour table give null, so a caller has to check before using the result.
    EXPECT_EQ(ClassColours(1013), nullptr);
    EXPECT_EQ(ClassColours(999), nullptr);
    EXPECT_EQ(WindowColours[1], 0x8);
    EXPECT_EQ(WindowColours[2], 0x7);
    EXPECT_EQ(WindowColours[9], 0xF);
    EXPECT_EQ(MessageBoxColours[1], 0xC);
    EXPECT_EQ(WindowColours[0], 15) << "index 0 is the length";
    // Reading past the 15 colours gives 0.
    EXPECT_EQ(WindowColours[16], 0);

    // A palette entry from the resource file: length, then 15 colours.
    const uint8_t stored[16] = {15, 0, 0xF, 0xF, 0, 0, 0, 0, 0, 0xF, 0xF, 0, 0, 0, 0, 0x1E};
    *ClassColours(1001) = ColourTable::FromStored(stored);
    EXPECT_EQ(WindowColours[2], 0xF);
    // Only the low four bits are kept: 0x1E becomes 0xE.
    EXPECT_EQ(WindowColours[15], 0xE) << "only the 16 colours exist";
    // The tables are shared by the whole program, so they have to be put back or later tests would
    // see the changed window colours.
    ResetClassColours();
    EXPECT_EQ(WindowColours, DefaultColours(1001));
}

TEST(Views, LeftClickInsideNeedsTheLeftButtonAlone)
{
    View view(Rect(0, 0, 10, 10));
    EXPECT_TRUE(view.IsLeftClickInside(Event::ForMouse(EvMouseDown, 1, 5, 5)));
    // The button value is a set of bits: 3 is the left button held together with another, and it
    // is refused just like 2, where the left one is up.
    EXPECT_FALSE(view.IsLeftClickInside(Event::ForMouse(EvMouseDown, 3, 5, 5)));
    EXPECT_FALSE(view.IsLeftClickInside(Event::ForMouse(EvMouseDown, 2, 5, 5)));
    EXPECT_FALSE(view.IsLeftClickInside(Event::ForMouse(EvMouseUp, 1, 5, 5)));
    // x = 10 is the right edge and so outside the view.
    EXPECT_FALSE(view.IsLeftClickInside(Event::ForMouse(EvMouseDown, 1, 10, 5)));
}

} // namespace VEL52_UNIT
} // namespace
