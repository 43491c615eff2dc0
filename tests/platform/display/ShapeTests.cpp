// Bars, circles, arcs and the flood fill.
#include "tests/platform/display/GraphicsFixture.h"

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

class ShapeTest : public GraphicsTest {};

// The textbook incremental midpoint circle (d = 1 - r), as the reference the graphics
// layer's closed form must match pixel for pixel.
PixelSet MidpointCircle(int cx, int cy, int r, int width, int height)
{
    PixelSet set;
    auto put = [&](long long x, long long y) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            set.emplace(static_cast<int>(x), static_cast<int>(y));
    };
    long long x = 0, y = r, d = 1 - r;
    while (x <= y) {
        for (int sx : {-1, 1})
            for (int sy : {-1, 1}) {
                put(cx + sx * x, cy + sy * y);
                put(cx + sx * y, cy + sy * x);
            }
        if (d < 0) {
            d += 2 * x + 3;
        } else {
            d += 2 * (x - y) + 5;
            --y;
        }
        ++x;
    }
    return set;
}

TEST_F(ShapeTest, BarFillsInclusiveCornersInCopyMode)
{
    g.SetFillStyle(Bgi::SolidFill, 6);
    g.SetWriteMode(Bgi::XorPut); // bars ignore the line write mode
    g.Bar(5, 7, 2, 3);
    g.Bar(5, 7, 2, 3);
    PixelSet expected;
    for (int y = 3; y <= 7; ++y)
        for (int x = 2; x <= 5; ++x)
            expected.emplace(x, y);
    EXPECT_EQ(PixelsNot(0), expected);
    EXPECT_EQ(PixelsOf(6), expected);

    // The empty pattern fills with the background colour.
    g.SetBkColor(2);
    g.SetFillStyle(Bgi::EmptyFill, 6);
    g.Bar(3, 4, 3, 4);
    EXPECT_EQ(g.GetPixel(3, 4), 2);
    EXPECT_EQ(g.GetPixel(2, 4), 6);
}

TEST_F(ShapeTest, CircleTouchesItsFourAxisPoints)
{
    g.SetColor(13);
    g.Circle(100, 100, 10);
    for (auto [x, y] : {std::pair{110, 100}, {90, 100}, {100, 90}, {100, 110}})
        EXPECT_EQ(g.GetPixel(x, y), 13) << x << "," << y;
    EXPECT_EQ(g.GetPixel(100, 100), 0);
    EXPECT_EQ(g.GetPixel(111, 100), 0);
    EXPECT_EQ(g.GetPixel(109, 100), 0);
    // Radius 0 is the centre alone; a negative radius draws nothing.
    g.ClearDevice();
    g.Circle(7, 8, 0);
    g.Circle(50, 50, -4);
    EXPECT_EQ(PixelsNot(0), (PixelSet{{7, 8}}));
}

TEST_F(ShapeTest, CircleIsTheMidpointCircleAtEverySize)
{
    for (int r = 1; r <= 60; ++r) {
        g.ClearDevice();
        g.Circle(200, 150, r);
        ASSERT_EQ(PixelsOf(15), MidpointCircle(200, 150, r, 640, 480)) << "radius " << r;
    }
    // Larger than the screen, and cut by every edge.
    for (auto [cx, cy, r] : {std::tuple{320, 240, 300}, {0, 0, 479}, {639, 479, 500}, {320, 100240, 100000}}) {
        g.ClearDevice();
        g.Circle(cx, cy, r);
        ASSERT_EQ(PixelsOf(15), MidpointCircle(cx, cy, r, 640, 480)) << cx << "," << cy << " r " << r;
    }
}

TEST_F(ShapeTest, CircleIgnoresPatternAndWriteModeButNotThickness)
{
    g.SetWriteMode(Bgi::XorPut);
    g.SetLineStyle(Bgi::UserBitLn, 0xAAAA, Bgi::NormWidth);
    g.Circle(100, 100, 20);
    g.Circle(100, 100, 20);
    EXPECT_EQ(PixelsOf(15), MidpointCircle(100, 100, 20, 640, 480));

    g.ClearDevice();
    g.SetLineStyle(Bgi::SolidLn, 0, Bgi::ThickWidth);
    g.Circle(100, 100, 20);
    for (int o = -1; o <= 1; ++o) {
        EXPECT_EQ(g.GetPixel(120 + o, 100), 15);
        EXPECT_EQ(g.GetPixel(100, 80 + o), 15);
    }
    EXPECT_EQ(g.GetPixel(122, 100), 0);
    EXPECT_EQ(g.GetPixel(118, 100), 0);
    // No gaps: a fill inside the thick ring cannot reach the outside.
    g.SetFillStyle(Bgi::SolidFill, 4);
    g.FloodFill(100, 100, 15);
    EXPECT_EQ(g.GetPixel(0, 0), 0);
    EXPECT_EQ(g.GetPixel(100, 100), 4);
}

TEST_F(ShapeTest, ArcRunsCounterClockwiseFromThreeOClock)
{
    g.SetColor(10);
    g.Arc(100, 100, 0, 90, 20); // east to north
    EXPECT_EQ(g.GetPixel(120, 100), 10);
    EXPECT_EQ(g.GetPixel(100, 80), 10);
    EXPECT_EQ(g.GetPixel(80, 100), 0);
    EXPECT_EQ(g.GetPixel(100, 120), 0);
    const PixelSet circle = MidpointCircle(100, 100, 20, 640, 480);
    for (const auto& [x, y] : PixelsOf(10)) {
        EXPECT_TRUE(circle.count({x, y}));
        EXPECT_TRUE(x >= 100 && y <= 100) << x << "," << y;
    }
}

TEST_F(ShapeTest, ArcsOfTheFourQuartersMakeTheCircle)
{
    for (int start : {0, 90, 180, 270})
        g.Arc(300, 200, start, start + 90, 37);
    EXPECT_EQ(PixelsOf(15), MidpointCircle(300, 200, 37, 640, 480));
}

TEST_F(ShapeTest, ArcWithEndBeforeStartWrapsThroughZero)
{
    // 270 -> 90 and 270 -> 450 are both the right half, ends included.
    g.Arc(100, 100, 270, 90, 10);
    const PixelSet wrapped = PixelsOf(15);
    g.ClearDevice();
    g.Arc(100, 100, 270, 450, 10);
    EXPECT_EQ(PixelsOf(15), wrapped);
    for (auto [x, y] : {std::pair{110, 100}, {100, 90}, {100, 110}})
        EXPECT_TRUE(wrapped.count({x, y})) << x << "," << y;
    EXPECT_FALSE(wrapped.count({90, 100}));
    for (const auto& [x, y] : wrapped)
        EXPECT_GE(x, 100);
}

TEST_F(ShapeTest, FloodFillStopsAtTheBorderColour)
{
    PaintBackground(); // outside: many colours, none of them may change
    g.SetFillStyle(Bgi::SolidFill, 0);
    g.Bar(50, 50, 150, 120);
    g.SetColor(4);
    g.Rectangle(50, 50, 150, 120);
    const auto before = g.Screen().Pixels;
    g.SetFillStyle(Bgi::SolidFill, 2);
    g.FloodFill(100, 80, 4);
    const Framebuffer& s = g.Screen();
    for (int y = 0; y < s.Height; ++y)
        for (int x = 0; x < s.Width; ++x) {
            const bool inside = x > 50 && x < 150 && y > 50 && y < 120;
            ASSERT_EQ(s.At(x, y), inside ? 2 : before[y * s.Width + x]) << x << "," << y;
        }
}

// The region has islands (holes bounded by the border colour, holding other colours)
// and stripes already in the fill colour; a comb of teeth makes the scanline walk
// turn back many times. Everything reachable is filled, nothing else.
TEST_F(ShapeTest, FloodFillCoversARegionWithHolesWithoutLeaking)
{
    g.SetColor(4);
    g.Rectangle(10, 10, 300, 200);
    for (int i = 0; i < 5; ++i) {
        g.SetFillStyle(Bgi::SolidFill, 9);
        g.Bar(30 + 50 * i, 30, 50 + 50 * i, 60);
        g.Rectangle(30 + 50 * i, 30, 50 + 50 * i, 60);
        // Teeth hanging from the top edge, gaps between them.
        g.Line(20 + 50 * i, 11, 20 + 50 * i, 25);
    }
    g.SetFillStyle(Bgi::SolidFill, 2);
    g.Bar(12, 150, 298, 152); // already the fill colour: no obstacle
    g.SetColor(15);
    g.Circle(200, 130, 15); // an island ring in another colour: filled around and inside
    g.SetColor(4);
    g.Circle(100, 130, 15); // and one in the border colour, whose inside must stay
    g.FloodFill(15, 100, 4);
    const Framebuffer& s = g.Screen();
    for (int y = 0; y < s.Height; ++y)
        for (int x = 0; x < s.Width; ++x) {
            const bool outside = x <= 10 || x >= 300 || y <= 10 || y >= 200;
            const int v = s.At(x, y);
            if (outside) {
                ASSERT_TRUE(v == 0 || v == 4) << x << "," << y;
            }
        }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(g.GetPixel(40 + 50 * i, 45), 9) << "island " << i;
    EXPECT_EQ(g.GetPixel(100, 130), 0); // inside the border-coloured circle
    EXPECT_EQ(g.GetPixel(200, 130), 2); // inside the other circle: reached around it
    EXPECT_EQ(g.GetPixel(21, 12), 2);   // between two teeth
    EXPECT_EQ(g.GetPixel(299, 199), 2);
    EXPECT_EQ(g.GetPixel(200, 115), 2); // its ring too: only the border colour bounds
}

TEST_F(ShapeTest, FloodFillSeedsThatFillNothing)
{
    PaintBackground();
    const auto before = g.Screen().Pixels;
    const int seedColour = g.GetPixel(10, 10);
    g.SetFillStyle(Bgi::SolidFill, 1);
    g.FloodFill(10, 10, seedColour); // the seed is the border colour
    for (auto [x, y] : {std::pair{-1, 5}, {5, -1}, {640, 5}, {5, 480}, {INT_MIN, INT_MAX}})
        g.FloodFill(x, y, 3);
    EXPECT_EQ(g.Screen().Pixels, before);
}

TEST_F(ShapeTest, FloodFillOfTheWholeScreenAndInTheBorderColour)
{
    // No border anywhere: the whole screen, through a worst case of alternating rows.
    for (int y = 0; y < 480; y += 2)
        g.Line(y % 4 ? 1 : 0, y, y % 4 ? 639 : 638, y);
    g.SetFillStyle(Bgi::SolidFill, 7);
    g.FloodFill(320, 1, 15);
    EXPECT_EQ(PixelsOf(0).size(), 0u);
    EXPECT_EQ(PixelsOf(7).size() + PixelsOf(15).size(), 640u * 480u);

    // Filling in the border colour itself still fills the region once.
    g.ClearDevice();
    g.SetColor(5);
    g.Rectangle(0, 0, 20, 20);
    g.SetFillStyle(Bgi::SolidFill, 5);
    g.FloodFill(10, 10, 5);
    EXPECT_EQ(PixelsOf(5).size(), 21u * 21u);
    EXPECT_EQ(g.GetPixel(21, 10), 0);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
