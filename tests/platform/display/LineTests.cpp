// Lines and rectangles: end points, the pixel walk, patterns, thick lines and the
// exclusive-or outlines windows are dragged with.
#include "tests/platform/display/GraphicsFixture.h"

#include <cmath>
#include <cstdlib>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

struct LineCase {
    int x1, y1, x2, y2;
};

class LineTest : public GraphicsTest {};

TEST_F(LineTest, AxisLinesCoverExactlyTheirPixels)
{
    g.SetColor(14);
    g.Line(10, 20, 30, 20);
    g.Line(50, 40, 50, 25); // drawn upwards
    g.Line(70, 70, 70, 70); // a single point
    PixelSet expected;
    for (int x = 10; x <= 30; ++x)
        expected.emplace(x, 20);
    for (int y = 25; y <= 40; ++y)
        expected.emplace(50, y);
    expected.emplace(70, 70);
    EXPECT_EQ(PixelsOf(14), expected);
    EXPECT_EQ(PixelsNot(0), expected);
}

// Properties every line has, whatever its slope: both end points, one pixel per step
// along the major axis, each within half a pixel of the ideal line, and the same
// pixels when drawn from the other end.
TEST_F(LineTest, SlopedLinesAreExactAndSymmetric)
{
    const LineCase cases[] = {
        {0, 0, 10, 3},    {5, 5, 5, 40},    {100, 100, 60, 90}, {20, 200, 21, 150},   {300, 10, 200, 110},
        {10, 10, 16, 13}, {0, 479, 639, 0}, {7, 3, 3, 7},       {600, 400, 602, 300}, {1, 1, 9, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
        g.ClearDevice();
        g.SetColor(15);
        g.Line(c.x1, c.y1, c.x2, c.y2);
        const PixelSet forward = PixelsOf(15);
        EXPECT_TRUE(forward.count({c.x1, c.y1}));
        EXPECT_TRUE(forward.count({c.x2, c.y2}));
        const int dx = std::abs(c.x2 - c.x1), dy = std::abs(c.y2 - c.y1);
        EXPECT_EQ(forward.size(), static_cast<size_t>(std::max(dx, dy) + 1));
        for (const auto& [x, y] : forward) {
            // Distance from the ideal line along the minor axis.
            if (dx >= dy) {
                const double ideal = c.y1 + double(c.y2 - c.y1) * (x - c.x1) / (c.x2 - c.x1);
                EXPECT_LE(std::abs(y - ideal), 0.5) << x << "," << y;
            } else {
                const double ideal = c.x1 + double(c.x2 - c.x1) * (y - c.y1) / (c.y2 - c.y1);
                EXPECT_LE(std::abs(x - ideal), 0.5) << x << "," << y;
            }
        }
        g.ClearDevice();
        g.Line(c.x2, c.y2, c.x1, c.y1);
        EXPECT_EQ(PixelsOf(15), forward);
    }
}

TEST_F(LineTest, PatternStartsWithBit15AtTheStartPoint)
{
    g.SetColor(9);
    g.SetLineStyle(Bgi::UserBitLn, 0xAAAA, Bgi::NormWidth);
    g.Line(10, 10, 25, 10); // left to right
    g.Line(25, 20, 10, 20); // right to left: the pattern runs from x = 25
    g.SetLineStyle(Bgi::UserBitLn, 0xF000, Bgi::NormWidth);
    g.Line(0, 30, 0, 69); // four on, twelve off, repeating every 16 pixels
    for (int x = 10; x <= 25; ++x) {
        EXPECT_EQ(g.GetPixel(x, 10), (x - 10) % 2 == 0 ? 9 : 0) << x;
        EXPECT_EQ(g.GetPixel(x, 20), (25 - x) % 2 == 0 ? 9 : 0) << x;
    }
    for (int y = 30; y <= 69; ++y)
        EXPECT_EQ(g.GetPixel(0, y), (y - 30) % 16 < 4 ? 9 : 0) << y;
}

TEST_F(LineTest, LineStylesAndBadArguments)
{
    g.SetLineStyle(Bgi::DottedLn, 0, Bgi::NormWidth); // BGI's dotted pattern 0xCCCC
    g.Line(0, 0, 7, 0);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(g.GetPixel(x, 0), (x % 4) < 2 ? 15 : 0) << x;
    // An unknown style or width is refused and leaves the style as it was.
    g.SetLineStyle(Bgi::SolidLn, 0, Bgi::NormWidth);
    g.GraphResult();
    g.SetLineStyle(9, 0, Bgi::NormWidth);
    EXPECT_NE(g.GraphResult(), Bgi::GrOk);
    g.SetLineStyle(Bgi::SolidLn, 0, 2);
    EXPECT_NE(g.GraphResult(), Bgi::GrOk);
    g.Line(0, 5, 7, 5);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(g.GetPixel(x, 5), 15);
        EXPECT_EQ(g.GetPixel(x, 4), 0);
        EXPECT_EQ(g.GetPixel(x, 6), 0);
    }
}

TEST_F(LineTest, ThickLinesAreThreeParallelLinesAcrossTheMajorAxis)
{
    g.SetColor(3);
    g.SetLineStyle(Bgi::SolidLn, 0, Bgi::ThickWidth);
    g.Line(10, 10, 20, 10); // horizontal: rows 9, 10, 11
    g.Line(40, 10, 40, 20); // vertical: columns 39, 40, 41
    PixelSet expected;
    for (int x = 10; x <= 20; ++x)
        for (int y = 9; y <= 11; ++y)
            expected.emplace(x, y);
    for (int y = 10; y <= 20; ++y)
        for (int x = 39; x <= 41; ++x)
            expected.emplace(x, y);
    EXPECT_EQ(PixelsOf(3), expected);

    // A steep line widens sideways: each row holds three neighbours of the thin line.
    g.ClearDevice();
    g.SetLineStyle(Bgi::SolidLn, 0, Bgi::NormWidth);
    g.SetColor(1);
    g.Line(100, 100, 110, 140);
    const PixelSet thin = PixelsOf(1);
    g.ClearDevice();
    g.SetLineStyle(Bgi::SolidLn, 0, Bgi::ThickWidth);
    g.SetColor(1);
    g.Line(100, 100, 110, 140);
    PixelSet widened;
    for (const auto& [x, y] : thin)
        for (int o = -1; o <= 1; ++o)
            widened.emplace(x + o, y);
    EXPECT_EQ(PixelsOf(1), widened);
}

TEST_F(LineTest, ThickPatternedLineRepeatsThePatternOnEachStrand)
{
    g.SetLineStyle(Bgi::UserBitLn, 0xAAAA, Bgi::ThickWidth);
    g.Line(0, 50, 15, 50);
    for (int x = 0; x <= 15; ++x)
        for (int y = 49; y <= 51; ++y)
            EXPECT_EQ(g.GetPixel(x, y), x % 2 == 0 ? 15 : 0) << x << "," << y;
}

TEST_F(LineTest, ExclusiveOrDrawnTwiceRestoresTheScreen)
{
    PaintBackground();
    const auto before = g.Screen().Pixels;
    g.SetWriteMode(Bgi::XorPut);
    g.SetColor(15);
    for (int thickness : {Bgi::NormWidth, Bgi::ThickWidth}) {
        for (uint16_t pattern : {uint16_t(0xFFFF), uint16_t(0xAAAA)}) {
            g.SetLineStyle(Bgi::UserBitLn, pattern, thickness);
            g.Line(3, 7, 500, 301);
            g.Rectangle(20, 30, 400, 200);
            g.Line(3, 7, 500, 301);
            g.Rectangle(20, 30, 400, 200);
            EXPECT_EQ(g.Screen().Pixels, before) << thickness << " " << pattern;
        }
    }
    // Exclusive-or flips bits: colour 5 under colour 15 becomes 10.
    g.SetLineStyle(Bgi::SolidLn, 0, Bgi::NormWidth);
    g.SetFillStyle(Bgi::SolidFill, 5);
    g.Bar(0, 0, 9, 0);
    g.Line(0, 0, 9, 0);
    EXPECT_EQ(g.GetPixel(4, 0), 10);
}

TEST_F(LineTest, RectangleOutlineDrawsEachPixelOnce)
{
    g.SetColor(12);
    g.Rectangle(30, 25, 10, 10); // corners in any order
    PixelSet expected;
    for (int x = 10; x <= 30; ++x) {
        expected.emplace(x, 10);
        expected.emplace(x, 25);
    }
    for (int y = 10; y <= 25; ++y) {
        expected.emplace(10, y);
        expected.emplace(30, y);
    }
    EXPECT_EQ(PixelsOf(12), expected);

    // In exclusive-or mode the corners stay (no pixel is flipped twice), also with
    // the dotted outline and the thick one.
    for (int thickness : {Bgi::NormWidth, Bgi::ThickWidth}) {
        g.ClearDevice();
        g.SetWriteMode(Bgi::XorPut);
        g.SetLineStyle(Bgi::SolidLn, 0, thickness);
        g.Rectangle(100, 100, 200, 150);
        g.SetWriteMode(Bgi::CopyPut);
        const PixelSet xored = PixelsOf(12);
        g.ClearDevice();
        g.Rectangle(100, 100, 200, 150);
        EXPECT_EQ(xored, PixelsOf(12)) << thickness;
    }
    g.ClearDevice();
    g.SetLineStyle(Bgi::UserBitLn, 0xAAAA, Bgi::NormWidth);
    g.SetWriteMode(Bgi::XorPut);
    g.Rectangle(100, 100, 200, 150);
    for (auto [x, y] : {std::pair{100, 100}, {200, 100}, {100, 150}, {200, 150}})
        EXPECT_EQ(g.GetPixel(x, y), 12) << x << "," << y;
}

TEST_F(LineTest, LineToDrawsFromAndMovesTheCurrentPosition)
{
    g.MoveTo(5, 5);
    g.LineTo(15, 5);
    g.LineTo(15, 9);
    EXPECT_EQ(g.GetX(), 15);
    EXPECT_EQ(g.GetY(), 9);
    EXPECT_EQ(PixelsOf(15).size(), 11u + 4u);
    EXPECT_EQ(g.GetPixel(5, 5), 15);
    EXPECT_EQ(g.GetPixel(15, 9), 15);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
