// Rectangles, the event record's stored form, and hot letters.
#include "kit/Drawing.h"
#include "kit/Event.h"
#include "kit/Rect.h"
#include "kit/View.h"

#include <gtest/gtest.h>

TEST(Rect, RightAndBottomEdgesAreOutside)
{
    const Rect r(10, 20, 30, 40);
    struct Case {
        Point P;
        bool Inside;
    } cases[] = {
        {{10, 20}, true},  {{29, 39}, true},  {{30, 20}, false}, {{10, 40}, false},
        {{30, 40}, false}, {{9, 25}, false},  {{15, 19}, false}, {{29, 20}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.Contains(c.P), c.Inside) << c.P.X << "," << c.P.Y;
    View view(r);
    EXPECT_FALSE(view.ContainsPoint({30, 30}));
    EXPECT_TRUE(view.ContainsPoint({10, 20}));
}

TEST(Rect, GrowMoveIntersectAndEmptiness)
{
    Rect r(10, 10, 20, 20);
    EXPECT_EQ(r.Grown(2, 3), Rect(8, 7, 22, 23));
    EXPECT_EQ(r.Grown(-1, -1), Rect(11, 11, 19, 19));
    EXPECT_EQ(r.Moved(5, -5), Rect(15, 5, 25, 15));
    EXPECT_EQ(r.Intersection(Rect(15, 0, 40, 12)), Rect(15, 10, 20, 12));
    // Touching edges share no point under the half-open rule.
    EXPECT_FALSE(r.Intersects(Rect(20, 10, 30, 20)));
    EXPECT_TRUE(r.Intersects(Rect(19, 19, 30, 30)));
    EXPECT_TRUE(Rect(5, 5, 5, 9).IsEmpty());
    EXPECT_TRUE(Rect(5, 9, 9, 8).IsEmpty());
}

TEST(EventRecord, StoredFormKeepsTheDemoLayout)
{
    const Event mouse = Event::ForMouse(EvMouseDown, 1, 0x0123, 0x01DF);
    const Event::Stored m = mouse.ToStored();
    EXPECT_EQ(m, (Event::Stored{0x01, 0x00, 0x01, 0x00, 0x23, 0x01, 0xDF, 0x01}));

    const Event::Stored k = Event::ForKey(KbAltX).ToStored();
    EXPECT_EQ(k, (Event::Stored{0x10, 0x00, 0x00, 0x2D, 0, 0, 0, 0}));

    int anything = 0;
    const Event::Stored c = Event::ForCommand(1012, &anything).ToStored();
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
    const Event e = Event::ForMouse(EvMouseMove, 0, -3, -1);
    EXPECT_EQ(Event::FromStored(e.ToStored()).Where, (Point{-3, -1}));
}

TEST(HotLetters, TildesAreRemovedAndThePositionKept)
{
    struct Case {
        const char* Caption;
        const char* Clean;
        int Hot;
    } cases[] = {
        {"O~K~", "OK", 2}, {"~Y~es", "Yes", 1}, {"Cancel", "Cancel", 0}, {"1. a ~2~. bit", "1. a 2. bit", 6},
        {"end~", "end", 0},
    };
    for (const Case& c : cases) {
        std::string text = c.Caption;
        EXPECT_EQ(StripHotMark(text), c.Hot) << c.Caption;
        EXPECT_EQ(text, c.Clean);
    }
}

TEST(HotLetters, KeyMatchesByCharacterOrAltCode)
{
    EXPECT_TRUE(KeyMatchesHot(0x1579, 'Y'));  // "y"
    EXPECT_TRUE(KeyMatchesHot(0x1559, 'y'));  // "Y"
    EXPECT_TRUE(KeyMatchesHot(0x1500, 'Y'));  // Alt-Y
    EXPECT_FALSE(KeyMatchesHot(0x316E, 'Y')); // "n"
    EXPECT_FALSE(KeyMatchesHot(0x1500, 0));
    EXPECT_TRUE(KeyMatchesHot(0x0231, '1'));
    EXPECT_TRUE(KeyMatchesHot(0x7800, '1')); // Alt-1
}
