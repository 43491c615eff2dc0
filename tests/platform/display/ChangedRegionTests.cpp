// The changed region: every pixel a primitive changes lies in the rectangles the
// presenter is given, the list stays short and close to what changed however
// much is drawn, and a palette change or a mode switch changes the whole screen.
#include "tests/platform/display/GraphicsFixture.h"

#include <climits>
#include <functional>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// Compares the screen before and after drawing with the list of changed rectangles the framebuffer
// collects. A changed pixel outside the list is a failure, while a listed pixel that stayed the
// same is allowed; separate tests bound how many rectangles there are and how much they cover. The
// list grows until it is taken, so setup and tests empty it before the drawing they measure.
class ChangedRegionTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadKitFont(font));
        g.SetTextStyle(g.InstallUserFont("EQUI", font), Bgi::HorizDir, 4);
        PaintBackground();
        // Painting the background has listed its own changes; taking them leaves an empty list for
        // the test.
        g.Screen().Changes.Take();
    }

    bool Listed(int x, int y) const
    {
        for (const PixelRect& r : g.Screen().Changes.Rects())
            if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom)
                return true;
        return false;
    }
    // The pixels `draw` changed that the region does not list.
    PixelSet Unlisted(const std::function<void()>& draw)
    {
        // A copy, because the drawing changes the framebuffer in place.
        const std::vector<uint8_t> before = g.Screen().Pixels;
        draw();
        PixelSet missed;
        const Framebuffer& s = g.Screen();
        for (int y = 0; y < s.Height; ++y)
            for (int x = 0; x < s.Width; ++x)
                if (s.At(x, y) != before[static_cast<size_t>(y) * s.Width + x] && !Listed(x, y))
                    missed.emplace(x, y);
        return missed;
    }
    long long ListedArea() const
    {
        // Rectangles that overlap are counted twice, so this is an upper bound on the area
        // covered.
        long long area = 0;
        for (const PixelRect& r : g.Screen().Changes.Rects())
            area += r.Area();
        return area;
    }

    BitmapFont font;
};

TEST_F(ChangedRegionTest, EveryChangedPixelIsListed)
{
    std::vector<uint8_t> image(Graphics::ImageSize(0, 0, 20, 9));
    g.GetImage(100, 100, 120, 109, image);
    // A closed box for the flood fill, drawn in white over a black inside.
    g.SetFillStyle(Bgi::SolidFill, 0);
    g.Bar(200, 300, 260, 340);
    g.SetColor(15);
    g.Rectangle(200, 300, 260, 340);
    // The entries run in this order on one screen and their settings carry over: the thick line
    // style set for the second line is still in force for the xor rectangle. Moving an entry can
    // change what the later ones draw.
    const std::vector<std::pair<const char*, std::function<void()>>> primitives = {
        {"pixel", [&] { g.PutPixel(3, 4, 15); }},
        {"line",
         [&] {
             g.SetColor(14);
             g.Line(10, 400, 600, 20);
         }},
        {"thick line",
         [&] {
             g.SetLineStyle(Bgi::SolidLn, 0, Bgi::ThickWidth);
             g.Line(0, 0, 639, 5);
         }},
        {"xor rectangle",
         [&] {
             g.SetWriteMode(Bgi::XorPut);
             g.Rectangle(50, 60, 300, 200);
         }},
        {"bar",
         [&] {
             g.SetFillStyle(Bgi::SolidFill, 2);
             // Hangs over the bottom right corner, so only its first ten columns and rows are on
             // the screen.
             g.Bar(630, 470, 700, 500);
         }},
        {"circle",
         [&] {
             g.SetColor(12);
             g.Circle(320, 240, 100);
         }},
        {"thick arc",
         [&] {
             g.SetLineStyle(Bgi::SolidLn, 0, Bgi::ThickWidth);
             g.Arc(600, 30, 0, 270, 50);
         }},
        {"text",
         [&] {
             g.SetColor(15);
             g.OutTextXY(-20, 300, "changed text");
         }},
        {"put image", [&] { g.PutImage(630, 200, image, Bgi::XorPut); }},
        {"flood fill",
         [&] {
             g.SetFillStyle(Bgi::SolidFill, 4);
             // Starts inside the box drawn above and stops at its white border, colour 15.
             g.FloodFill(230, 320, 15);
         }},
        {"clear", [&] { g.ClearDevice(); }},
    };
    for (const auto& [name, draw] : primitives) {
        g.Screen().Changes.Take();
        EXPECT_EQ(Unlisted(draw).size(), 0u) << name;
        // If nothing had been drawn, no pixel could be missed and the check above would pass by
        // itself; this one shows that something was listed.
        EXPECT_FALSE(g.Screen().Changes.Empty()) << name;
    }
}

TEST_F(ChangedRegionTest, ACursorBlinkListsOnlyItsCell)
{
    g.SetFillStyle(Bgi::SolidFill, 15);
    g.Bar(100, 200, 107, 213);
    ASSERT_EQ(g.Screen().Changes.Rects().size(), 1u);
    // The bar's corners are both part of it, while the rectangle ends one past them: 100 to 107
    // becomes 100 to 108, a cell of 8 by 14 pixels.
    EXPECT_EQ(g.Screen().Changes.Rects()[0], (PixelRect{100, 200, 108, 214}));
    // The && fixes the order: the list is taken first and only then looked at for being empty.
    EXPECT_TRUE(g.Screen().Changes.Take().size() == 1 && g.Screen().Changes.Empty());
}

TEST_F(ChangedRegionTest, DrawingOffTheScreenListsNothing)
{
    g.Line(-100, -100, -10, -50);
    // The right corner is the largest int, so one added to it before clipping would overflow.
    g.Bar(INT_MAX - 5, 0, INT_MAX, 10);
    g.OutTextXY(700, 10, "off");
    g.Circle(-1000, -1000, 20);
    EXPECT_TRUE(g.Screen().Changes.Empty());
}

TEST_F(ChangedRegionTest, ManyScatteredChangesStayFewAndCoverThemAll)
{
    // Text rows down the screen in two columns, as a dialog repaints them.
    for (int row = 0; row < 30; ++row)
        for (int x : {16, 400}) {
            g.SetFillStyle(Bgi::SolidFill, row % 16);
            g.Bar(x, row * 16, x + 150, row * 16 + 13);
        }
    const auto& rects = g.Screen().Changes.Rects();
    // Sixty bars were drawn, so the list has to join some of them to stay within its limit.
    EXPECT_LE(rects.size(), ChangedRegion::MaxRects);
    for (int row = 0; row < 30; ++row)
        for (int x : {16, 400})
            EXPECT_TRUE(Listed(x, row * 16) && Listed(x + 150, row * 16 + 13)) << row;
    // The columns stay apart: not the whole screen.
    EXPECT_LT(ListedArea(), 640LL * 480 / 2);
}

TEST_F(ChangedRegionTest, AdjacentAndNestedBoxesMerge)
{
    ChangedRegion region;
    region.Reset(640, 480);
    // Empties the list after the reset, so the counts below come from the added boxes alone.
    region.Take();
    // Add takes corners that both belong to the box, so 0 to 9 and 10 to 19 touch without
    // overlapping. Four boxes that fill 0 to 19 both ways have to end up as one rectangle of 20 by
    // 20.
    region.Add(0, 0, 9, 9);
    region.Add(10, 0, 19, 9);  // touches on the right
    region.Add(5, 5, 6, 6);    // inside
    region.Add(0, 10, 19, 19); // below, as wide
    ASSERT_EQ(region.Rects().size(), 1u);
    EXPECT_EQ(region.Rects()[0], (PixelRect{0, 0, 20, 20}));
    region.Add(100, 100, 100, 100); // far away: a rectangle of its own
    EXPECT_EQ(region.Rects().size(), 2u);
    // The whole screen takes in both earlier rectangles, so one is left.
    region.AddAll();
    ASSERT_EQ(region.Rects().size(), 1u);
    EXPECT_EQ(region.Rects()[0], (PixelRect{0, 0, 640, 480}));
}

TEST_F(ChangedRegionTest, APaletteChangeListsTheWholeScreenAndAModeSwitchBringsTheColoursBack)
{
    ASSERT_EQ(g.InitGraph(), Bgi::GrOk);
    g.Screen().Changes.Take();
    // In an EGA colour number the low three bits add 0xAA to blue, green and red, and the next
    // three add 0x55 in the same order. So 0x0C has bit 2 for red at AA and bit 3 for blue at 55,
    // which gives 0xAA0055.
    const struct {
        int Ega;
        uint32_t Rgb;
    } cases[] = {{0x00, 0x000000}, {0x01, 0x0000AA}, {0x08, 0x000055}, {0x0C, 0xAA0055}, {0x14, 0xAA5500} /* brown */,
                 {0x3F, 0xFFFFFF}, {0x38, 0x555555}, {0x07, 0xAAAAAA}};
    for (const auto& c : cases) {
        g.Screen().Changes.Take();
        const uint64_t version = g.Screen().Version;
        g.SetPalette(3, c.Ega);
        EXPECT_EQ(g.Screen().Palette[3], c.Rgb) << c.Ega;
        // Any pixel may use the changed entry, so the whole screen has to be shown again although
        // no pixel value changed.
        EXPECT_EQ(g.Screen().Changes.Rects(), std::vector<PixelRect>{(PixelRect{0, 0, 640, 480})});
        EXPECT_GT(g.Screen().Version, version);
    }
    // Entries run from 0 to 15 and colours from 0 to 63, so both calls are one past the end and
    // entry 2 has to keep its default.
    g.SetPalette(16, 1);
    g.SetPalette(2, 64);
    EXPECT_EQ(g.Screen().Palette[2], EgaPalette[2]);
    g.SetGraphMode(1);
    // Entry 3 still holds the last colour of the table before the mode switch, so equal palettes
    // show that it was put back.
    EXPECT_EQ(g.Screen().Palette, Framebuffer::DefaultPalette());
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
