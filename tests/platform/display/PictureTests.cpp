// A test picture of every primitive and the whole kit font, written to
// graphics-picture.png (and graphics-picture-x2.png, twice the size) in the test
// directory for people to look at. The glyph grid is laid out by byte: row = high
// nibble, column = low nibble.
#include "platform/Kamenicky.h"
#include "tests/platform/display/GraphicsFixture.h"

#include <cstdio>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

class PictureTest : public GraphicsTest {};

TEST_F(PictureTest, TestPictureIsWritten)
{
    BitmapFont font;
    ASSERT_TRUE(LoadKitFont(font));
    g.SetTextStyle(g.InstallUserFont("EQUI", font), Bgi::HorizDir, 4);
    g.SetFillStyle(Bgi::SolidFill, 1);
    g.Bar(0, 0, 639, 479);

    // The font: 16 x 16 glyphs in cells of 12 x 16.
    g.SetFillStyle(Bgi::SolidFill, 0);
    g.Bar(8, 8, 8 + 16 * 12 + 24, 8 + 16 * 16 + 16);
    for (int row = 0; row < 16; ++row) {
        char label[4];
        std::snprintf(label, sizeof label, "%X", row);
        g.SetColor(14);
        g.OutTextXY(12, 22 + row * 16, label);
        g.OutTextXY(32 + row * 12, 6, label);
        g.SetColor(15);
        for (int col = 0; col < 16; ++col)
            g.OutTextXY(32 + col * 12, 22 + row * 16, std::string(1, static_cast<char>(row * 16 + col)));
    }

    // Lines: solid, patterned, thick; an exclusive-or rectangle over a bar.
    int y = 8;
    g.SetColor(15);
    g.OutTextXY(250, y, "Lines");
    y += 20;
    for (int i = 0; i < 8; ++i)
        g.Line(250, y, 250 + 60, y + i * 8);
    g.SetLineStyle(Bgi::UserBitLn, 0xAAAA, Bgi::NormWidth);
    g.SetColor(14);
    g.Line(330, y, 420, y + 50);
    g.SetLineStyle(Bgi::SolidLn, 0, Bgi::ThickWidth);
    g.SetColor(12);
    g.Line(340, y + 60, 430, y + 10);
    g.SetColor(10);
    g.Rectangle(450, y, 520, y + 50);
    g.SetLineStyle(Bgi::SolidLn, 0, Bgi::NormWidth);
    g.SetFillStyle(Bgi::SolidFill, 4);
    g.Bar(540, y, 620, y + 50);
    g.SetWriteMode(Bgi::XorPut);
    g.SetColor(15);
    g.SetLineStyle(Bgi::UserBitLn, 0xAAAA, Bgi::NormWidth);
    g.Rectangle(530, y + 10, 630, y + 40);
    g.SetWriteMode(Bgi::CopyPut);
    g.SetLineStyle(Bgi::SolidLn, 0, Bgi::NormWidth);

    // Circles, arcs (the chip notch, the radio dot) and fills.
    y = 110;
    g.OutTextXY(250, y, "Circles, arcs, fills");
    y += 40;
    g.SetColor(11);
    g.Circle(280, y, 20);
    g.Circle(280, y, 5);
    g.SetColor(13);
    g.Arc(340, y, 270, 450, 20);
    g.Arc(390, y, 45, 315, 20);
    g.SetColor(15);
    g.Circle(440, y, 5);
    g.Circle(440, y, 2);
    g.SetFillStyle(Bgi::SolidFill, 15);
    g.FloodFill(440, y, 15);
    g.SetColor(14);
    g.Circle(510, y, 25);
    g.Circle(500, y - 5, 6);
    g.SetFillStyle(Bgi::SolidFill, 2);
    g.FloodFill(520, y + 10, 14);
    g.SetLineStyle(Bgi::SolidLn, 0, Bgi::ThickWidth);
    g.SetColor(12);
    g.Circle(590, y, 20);
    g.SetLineStyle(Bgi::SolidLn, 0, Bgi::NormWidth);

    // An image taken from the font grid, put back with each operation.
    y = 200;
    g.SetColor(15);
    g.OutTextXY(250, y, "Images: copy xor or and not");
    y += 20;
    std::vector<uint8_t> image(Graphics::ImageSize(30, 20, 77, 67));
    g.GetImage(30, 20, 77, 67, image);
    for (int op = Bgi::CopyPut; op <= Bgi::NotPut; ++op)
        g.PutImage(250 + op * 76, y, image, op);

    // Text: plain, on a bar, scaled, Czech.
    y = 290;
    g.SetColor(15);
    std::string czech;
    Utf8ToKamenicky("Text: Příliš žluťoučký kůň úpěl ďábelské ódy. ČŘŠŽÝÁÍÉÚŮĎŤŇ ľĺŕ ôä", czech);
    g.OutTextXY(8, y, czech);
    g.SetFillStyle(Bgi::SolidFill, 7);
    g.Bar(8, y + 20, 8 + 8 * 20, y + 34);
    g.SetColor(0);
    g.OutTextXY(8, y + 18, "\x10 on a bar \x11 \x18\x19\x1A\x1B");
    g.SetUserCharSize(2, 1, 2, 1);
    g.SetColor(14);
    g.OutTextXY(8, y + 40, "Scaled 2x2");
    g.SetUserCharSize(3, 1, 2, 1);
    g.OutTextXY(260, y + 40, "3x2");
    g.SetUserCharSize(1, 1, 1, 1);
    g.SetColor(15);
    g.OutTextXY(8, y + 90, "\xC9\xCD\xCD\xBB \xDA\xC4\xC2\xBF \xB0\xB1\xB2\xDB \xE6 \xFA \xAE\xAF \xEC\xEF\xF0\xFC");
    g.OutTextXY(8, y + 106, "\xC8\xCD\xCD\xBC \xC0\xC4\xC1\xD9");

    ASSERT_TRUE(WritePng(g.Screen(), "graphics-picture.png"));
    // And twice the size, to read the glyphs.
    const Framebuffer& s = g.Screen();
    Framebuffer big;
    big.Resize(s.Width * 2, s.Height * 2);
    for (int yy = 0; yy < big.Height; ++yy)
        for (int xx = 0; xx < big.Width; ++xx)
            big.Pixels[static_cast<size_t>(yy) * big.Width + xx] = s.At(xx / 2, yy / 2);
    ASSERT_TRUE(WritePng(big, "graphics-picture-x2.png"));
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
