// Clipping: every primitive drawn far outside the screen, across it from afar, and
// with the extreme coordinates, changes only what lies on the screen and returns at
// once.
#include "tests/platform/display/GraphicsFixture.h"

#include <climits>
#include <cmath>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

class ClipTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadKitFont(font));
        g.SetTextStyle(g.InstallUserFont("EQUI", font), Bgi::HorizDir, 4);
    }
    // Every primitive with its coordinates built around (x, y).
    void DrawEverything(int x, int y)
    {
        g.Line(x, y, x + 50, y + 30);
        g.Line(x, y, x, y);
        g.Rectangle(x, y, x + 40, y + 40);
        g.Bar(x, y, x + 40, y + 40);
        g.Circle(x, y, 30);
        g.Arc(x, y, 10, 350, 30);
        g.FloodFill(x, y, 15);
        g.OutTextXY(x, y, "clipped");
        g.PutPixel(x, y, 9);
        g.PutImage(x, y, image, Bgi::CopyPut);
    }

    BitmapFont font;
    std::vector<uint8_t> image = std::vector<uint8_t>(Graphics::ImageSize(0, 0, 40, 40), 0xFF);
};

TEST_F(ClipTest, PrimitivesOutsideAllFourEdgesChangeNothing)
{
    // The shapes reach up to 50 pixels right of and below (x, y).
    const int far[] = {100000, INT_MAX - 50};
    const int nearby = 320;
    g.SetFillStyle(Bgi::SolidFill, 4);
    for (int thickness : {Bgi::NormWidth, Bgi::ThickWidth}) {
        g.SetLineStyle(Bgi::SolidLn, 0, thickness);
        for (int f : far) {
            DrawEverything(-f, nearby); // left
            DrawEverything(f, nearby);  // right
            DrawEverything(nearby, -f); // above
            DrawEverything(nearby, f);  // below
            DrawEverything(-f, -f);
            DrawEverything(f, f);
        }
        DrawEverything(INT_MIN, INT_MIN);
        DrawEverything(INT_MIN, INT_MAX - 50);
        DrawEverything(-100, 200); // just off the left edge
        DrawEverything(700, 200);  // and the right
    }
    EXPECT_EQ(PixelsNot(0).size(), 0u);
    EXPECT_EQ(g.Screen().Version, 0u);
}

TEST_F(ClipTest, LinesFromAfarCrossTheScreenExactly)
{
    g.Line(INT_MIN, 100, INT_MAX, 100);
    g.Line(200, INT_MAX, 200, INT_MIN);
    g.Line(-100000, -100000, 100000, 100000);
    PixelSet expected;
    for (int x = 0; x < 640; ++x)
        expected.emplace(x, 100);
    for (int y = 0; y < 480; ++y) {
        expected.emplace(200, y);
        expected.emplace(y, y);
    }
    EXPECT_EQ(PixelsOf(15), expected);

    // The clipped part of a long sloped line is the same as the unclipped line's.
    g.ClearDevice();
    g.Line(-1000, -300, 1500, 800);
    const PixelSet longLine = PixelsOf(15);
    for (const auto& [x, y] : longLine) {
        const double ideal = -300 + 1100.0 * (x + 1000) / 2500.0;
        EXPECT_LE(std::abs(y - ideal), 0.5);
    }
    EXPECT_EQ(longLine.size(), 640u); // y runs from 140 to 421: one pixel in every column
}

TEST_F(ClipTest, ThickLineJustOffTheEdgeShowsItsOuterStrand)
{
    g.SetLineStyle(Bgi::SolidLn, 0, Bgi::ThickWidth);
    g.Line(0, -1, 100, -1);     // above the top: row 0 only
    g.Line(640, 200, 640, 300); // right of the edge: column 639 only
    PixelSet expected;
    for (int x = 0; x <= 100; ++x)
        expected.emplace(x, 0);
    for (int y = 200; y <= 300; ++y)
        expected.emplace(639, y);
    EXPECT_EQ(PixelsOf(15), expected);
}

TEST_F(ClipTest, HugeShapesFillOnlyTheScreen)
{
    g.SetFillStyle(Bgi::SolidFill, 2);
    g.Bar(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    EXPECT_EQ(PixelsOf(2).size(), 640u * 480u);
    g.ClearDevice();
    g.Rectangle(INT_MIN, 10, INT_MAX, 20); // only the top and bottom sides are on screen
    PixelSet expected;
    for (int x = 0; x < 640; ++x) {
        expected.emplace(x, 10);
        expected.emplace(x, 20);
    }
    EXPECT_EQ(PixelsOf(15), expected);
    g.ClearDevice();
    g.Circle(320, 240, INT_MAX); // far around the screen
    g.Arc(INT_MAX, INT_MIN, 0, 360, INT_MAX);
    g.SetUserCharSize(INT_MAX, 1, INT_MAX, 1);
    g.OutTextXY(-5, -5, "WWW");
    EXPECT_EQ(g.TextWidth("WWW"), INT_MAX);
    EXPECT_EQ(PixelsNot(0).size(), 0u);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
