// Text in the kit font: where glyphs land, transparency, scaling by whole
// multiples, the size rules, and the current position.
#include "tests/platform/display/GraphicsFixture.h"

#include <climits>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

class TextTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadKitFont(font));
        equi = g.InstallUserFont("EQUI", font);
        g.SetTextStyle(equi, Bgi::HorizDir, Bgi::NativeCharSize);
    }
    // The pixels glyph c sets when drawn with its cell's top-left at (x, y), scaled.
    PixelSet GlyphPixels(uint8_t c, int x, int y, int sx = 1, int sy = 1) const
    {
        PixelSet set;
        const auto rows = font.Glyph(c);
        for (int r = 0; r < BitmapFont::Height; ++r)
            for (int col = 0; col < BitmapFont::Width; ++col)
                if ((rows[r] >> (7 - col)) & 1)
                    for (int j = 0; j < sy; ++j)
                        for (int i = 0; i < sx; ++i)
                            set.emplace(x + col * sx + i, y + r * sy + j);
        return set;
    }

    BitmapFont font;
    int equi = 0;
};

TEST_F(TextTest, GlyphCellSitsTwoPixelsBelowTheTextPosition)
{
    g.SetColor(14);
    g.OutTextXY(50, 60, "A");
    EXPECT_FALSE(GlyphPixels('A', 0, 0).empty());
    EXPECT_EQ(PixelsNot(0), GlyphPixels('A', 50, 62));
}

TEST_F(TextTest, TextIsTransparentAndAdvancesEightPixels)
{
    g.SetFillStyle(Bgi::SolidFill, 1);
    g.Bar(0, 0, 200, 40);
    g.SetColor(14);
    g.OutTextXY(10, 5, "Hi!");
    PixelSet expected = GlyphPixels('H', 10, 7);
    expected.merge(GlyphPixels('i', 18, 7));
    expected.merge(GlyphPixels('!', 26, 7));
    EXPECT_EQ(PixelsOf(14), expected);
    // Everything else of the bar keeps its colour.
    EXPECT_EQ(PixelsOf(1).size(), 201u * 41u - expected.size());
}

TEST_F(TextTest, CzechLettersHaveTheirOwnGlyphs)
{
    // č (87h) is a c with a caron: the c's pixels plus marks above.
    const uint8_t cCaron = 0x87;
    const PixelSet c = GlyphPixels('c', 0, 0), caron = GlyphPixels(cCaron, 0, 0);
    EXPECT_NE(c, caron);
    bool above = false;
    for (const auto& [x, y] : caron)
        above |= y < 5 && !c.count({x, y});
    EXPECT_TRUE(above);
    g.SetColor(15);
    g.OutTextXY(100, 100, std::string(1, static_cast<char>(cCaron)));
    EXPECT_EQ(PixelsOf(15), GlyphPixels(cCaron, 100, 102));
}

TEST_F(TextTest, UserCharSizeScalesByWholeMultiples)
{
    g.SetColor(11);
    g.SetUserCharSize(2, 1, 3, 1);
    EXPECT_EQ(g.TextWidth("AB"), 32);
    EXPECT_EQ(g.TextHeight("AB"), 42);
    g.OutTextXY(20, 30, "AB");
    PixelSet expected = GlyphPixels('A', 20, 36, 2, 3);
    expected.merge(GlyphPixels('B', 36, 36, 2, 3));
    EXPECT_EQ(PixelsOf(11), expected);

    // Fractions round down, never below 1; zero or negative parts count as 1.
    struct SizeCase {
        int multX, divX, multY, divY, width, height;
    };
    for (const auto& c : {SizeCase{10, 10, 20, 10, 8, 28},
                          {5, 2, 7, 3, 16, 28},
                          {1, 3, 2, 3, 8, 14},
                          {0, 1, 4, 0, 8, 14},
                          {-3, 1, 3, -1, 8, 14}}) {
        g.SetUserCharSize(c.multX, c.divX, c.multY, c.divY);
        EXPECT_EQ(g.TextWidth("A"), c.width) << c.multX << "/" << c.divX;
        EXPECT_EQ(g.TextHeight("A"), c.height) << c.multY << "/" << c.divY;
    }
}

TEST_F(TextTest, CharSizeRules)
{
    struct StyleCase {
        int font, charSize, width; // width of one character
    };
    const StyleCase cases[] = {
        {1, Bgi::NativeCharSize, 8}, // the user font 1:1
        {1, 1, 8},
        {1, 6, 8}, // smaller and slightly larger sizes stay 1:1
        {1, 7, 16},
        {1, 8, 16},
        {1, 9, 24},
        {1, 10, 32},
        {1, 99, 32},
        {Bgi::DefaultFont, 1, 8},
        {Bgi::DefaultFont, 2, 16},
        {Bgi::DefaultFont, 3, 24},
        {3, 2, 8}, // a stroked font without a form here: the kit font, its sizes
    };
    for (const auto& c : cases) {
        g.SetTextStyle(c.font, Bgi::HorizDir, c.charSize);
        EXPECT_EQ(g.TextWidth("x"), c.width) << "font " << c.font << " size " << c.charSize;
        EXPECT_EQ(g.TextHeight("x"), c.width / 8 * 14);
    }
    // Size 0 takes the user character size.
    g.SetUserCharSize(3, 1, 1, 1);
    g.SetTextStyle(1, Bgi::HorizDir, 4);
    EXPECT_EQ(g.TextWidth("x"), 8);
    g.SetTextStyle(1, Bgi::HorizDir, Bgi::UserCharSize);
    EXPECT_EQ(g.TextWidth("x"), 24);
}

TEST_F(TextTest, FallbackFontAndInstallingAgain)
{
    // The default font draws with the installed kit font.
    g.SetTextStyle(Bgi::DefaultFont, Bgi::HorizDir, 1);
    g.OutTextXY(0, 0, "W");
    EXPECT_EQ(PixelsOf(15), GlyphPixels('W', 0, 2));
    // The same name (in any case) keeps its number and takes the new glyphs.
    BitmapFont blank;
    EXPECT_EQ(g.InstallUserFont("equi", blank), equi);
    EXPECT_EQ(g.InstallUserFont("SCRI", font), equi + 1);
    EXPECT_EQ(g.UserFontNumber("Equi"), equi);
    EXPECT_EQ(g.UserFontNumber("SCRI"), equi + 1);
    EXPECT_EQ(g.UserFontNumber("TRIP"), -1);
    g.ClearDevice();
    g.SetTextStyle(equi, Bgi::HorizDir, 4);
    g.OutTextXY(0, 0, "W");
    EXPECT_EQ(PixelsNot(0).size(), 0u);
    // Without any font nothing is drawn.
    Graphics bare;
    bare.OutTextXY(0, 0, "W");
    EXPECT_EQ(bare.Screen().Version, 0u);
}

TEST_F(TextTest, OutTextMovesTheCurrentPosition)
{
    g.MoveTo(8, 20);
    g.OutText("ab");
    EXPECT_EQ(g.GetX(), 24);
    EXPECT_EQ(g.GetY(), 20);
    g.OutText("c");
    PixelSet expected = GlyphPixels('a', 8, 22);
    expected.merge(GlyphPixels('b', 16, 22));
    expected.merge(GlyphPixels('c', 24, 22));
    EXPECT_EQ(PixelsOf(15), expected);
    // Far right it stops at the largest position instead of wrapping around.
    g.MoveTo(INT_MAX - 4, 0);
    g.OutText("abc");
    EXPECT_EQ(g.GetX(), INT_MAX);
}

TEST_F(TextTest, TextCutByTheScreenEdges)
{
    g.OutTextXY(-3, -5, "M");
    g.OutTextXY(636, 470, "M");
    PixelSet expected;
    for (const auto& p : GlyphPixels('M', -3, -3))
        if (p.first >= 0 && p.second >= 0)
            expected.insert(p);
    for (const auto& p : GlyphPixels('M', 636, 472))
        if (p.first < 640 && p.second < 480)
            expected.insert(p);
    EXPECT_EQ(PixelsOf(15), expected);
    // A long line starting far to the left shows only the characters that reach the screen.
    g.ClearDevice();
    const std::string line(100000, 'x');
    g.OutTextXY(-8 * 99990, 100, line);
    PixelSet tail;
    for (int i = 0; i < 10; ++i)
        tail.merge(GlyphPixels('x', 8 * i, 102));
    EXPECT_EQ(PixelsOf(15), tail);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
