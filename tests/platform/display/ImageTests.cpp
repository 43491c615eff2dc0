// Get and put image in the BGI planar layout: sizes, the stored bytes, round trips
// with every put operation, and clipping.
#include "tests/platform/display/GraphicsFixture.h"

#include <climits>
#include <functional>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

class ImageTest : public GraphicsTest {};

std::vector<uint8_t> Grab(const Graphics& g, int x1, int y1, int x2, int y2)
{
    std::vector<uint8_t> image(Graphics::ImageSize(x1, y1, x2, y2));
    g.GetImage(x1, y1, x2, y2, image);
    return image;
}

TEST_F(ImageTest, ImageSizeCountsFourPlaneRowsPerRow)
{
    EXPECT_EQ(Graphics::ImageSize(0, 0, 31, 31), 518u); // the icons' size
    EXPECT_EQ(Graphics::ImageSize(31, 31, 0, 0), 518u);
    EXPECT_EQ(Graphics::ImageSize(5, 5, 5, 5), 6u + 4u);
    EXPECT_EQ(Graphics::ImageSize(0, 0, 8, 0), 6u + 4u * 2u); // 9 pixels need 2 bytes
    EXPECT_EQ(Graphics::ImageSize(0, 0, 639, 479), 6u + 4u * 80u * 480u);
    // Sides beyond the 16-bit header cannot be stored.
    EXPECT_EQ(Graphics::ImageSize(0, 0, 65535, 0), 6u + 4u * 8192u);
    EXPECT_EQ(Graphics::ImageSize(0, 0, 65536, 0), 0u);
    EXPECT_EQ(Graphics::ImageSize(INT_MIN, INT_MIN, INT_MAX, INT_MAX), 0u);
}

TEST_F(ImageTest, StoredBytesOfAKnownPicture)
{
    // Row 0: colours 8, 4, 2, 1 at x = 0..3 and 15 at x = 9; row 1: 6 at x = 0.
    g.PutPixel(100, 50, 8);
    g.PutPixel(101, 50, 4);
    g.PutPixel(102, 50, 2);
    g.PutPixel(103, 50, 1);
    g.PutPixel(109, 50, 15);
    g.PutPixel(100, 51, 6);
    const std::vector<uint8_t> expected = {
        9,    0,    1,    0,                            // width - 1, height - 1
        0x80, 0x40, 0x40, 0x40, 0x20, 0x40, 0x10, 0x40, // row 0: planes 8, 4, 2, 1
        0x00, 0x00, 0x80, 0x00, 0x80, 0x00, 0x00, 0x00, // row 1
        0,    0,                                        // not used
    };
    EXPECT_EQ(Grab(g, 100, 50, 109, 51), expected);
}

TEST_F(ImageTest, RoundTripRestoresAnUnalignedArea)
{
    PaintBackground();
    const auto image = Grab(g, 13, 7, 49, 29); // 37 x 23
    const Framebuffer saved = g.Screen();
    g.SetFillStyle(Bgi::SolidFill, 0);
    g.Bar(0, 0, 639, 479);
    g.PutImage(203, 101, image, Bgi::CopyPut);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const bool inside = x >= 203 && x < 240 && y >= 101 && y < 124;
            ASSERT_EQ(g.GetPixel(x, y), inside ? saved.At(x - 190, y - 94) : 0) << x << "," << y;
        }
}

TEST_F(ImageTest, EveryPutOperationCombinesAsDefined)
{
    struct OpCase {
        int op;
        std::function<int(int, int)> combine; // (screen, image) -> result
    };
    const OpCase cases[] = {
        {Bgi::CopyPut, [](int, int s) { return s; }},      {Bgi::XorPut, [](int d, int s) { return d ^ s; }},
        {Bgi::OrPut, [](int d, int s) { return d | s; }},  {Bgi::AndPut, [](int d, int s) { return d & s; }},
        {Bgi::NotPut, [](int, int s) { return ~s & 15; }},
    };
    // An image holding every pair of colours against the screen below it.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            g.PutPixel(x, y, x);
    const auto image = Grab(g, 0, 0, 15, 15);
    for (const auto& c : cases) {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                g.PutPixel(300 + x, 200 + y, y);
        g.PutImage(300, 200, image, c.op);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(g.GetPixel(300 + x, 200 + y), c.combine(y, x)) << "op " << c.op << " " << x << "," << y;
    }
    // Exclusive-or put twice gives the screen back.
    PaintBackground();
    const auto before = g.Screen().Pixels;
    g.PutImage(77, 33, image, Bgi::XorPut);
    g.PutImage(77, 33, image, Bgi::XorPut);
    EXPECT_EQ(g.Screen().Pixels, before);
}

TEST_F(ImageTest, FullScreenRoundTrip)
{
    PaintBackground();
    const auto image = Grab(g, 0, 0, 639, 479);
    const auto before = g.Screen().Pixels;
    g.ClearDevice();
    g.PutImage(0, 0, image, Bgi::CopyPut);
    EXPECT_EQ(g.Screen().Pixels, before);
}

TEST_F(ImageTest, PutImageClipsAtEveryEdge)
{
    // A 20 x 20 image of colour 12 with a 1 in its top-left corner.
    g.SetFillStyle(Bgi::SolidFill, 12);
    g.Bar(0, 0, 19, 19);
    g.PutPixel(0, 0, 1);
    const auto image = Grab(g, 0, 0, 19, 19);
    struct Place {
        int x, y;
    };
    for (auto [x, y] : {Place{-5, -7}, {630, 470}, {-19, 300}, {300, -19}, {639, 479}}) {
        g.ClearDevice();
        g.PutImage(x, y, image, Bgi::CopyPut);
        size_t expected = 0;
        for (int py = 0; py < 480; ++py)
            for (int px = 0; px < 640; ++px) {
                const bool inside = px >= x && px < x + 20 && py >= y && py < y + 20;
                expected += inside;
                const int want = !inside ? 0 : (px == x && py == y) ? 1 : 12;
                ASSERT_EQ(g.GetPixel(px, py), want) << "at " << x << "," << y << ": " << px << "," << py;
            }
        EXPECT_GT(expected, 0u);
    }
    // Wholly outside: nothing changes, whatever the coordinates.
    g.ClearDevice();
    const uint64_t version = g.Screen().Version;
    for (auto [x, y] : {Place{-20, 0},
                        {640, 0},
                        {0, -20},
                        {0, 480},
                        {INT_MIN, INT_MIN},
                        {INT_MAX, INT_MAX},
                        {INT_MIN, 0},
                        {0, INT_MAX}})
        g.PutImage(x, y, image, Bgi::CopyPut);
    EXPECT_EQ(PixelsNot(0).size(), 0u);
    EXPECT_EQ(g.Screen().Version, version);
}

TEST_F(ImageTest, GetImageReadsZeroOffTheScreen)
{
    g.SetFillStyle(Bgi::SolidFill, 15);
    g.Bar(0, 0, 639, 479);
    const auto image = Grab(g, -4, -4, 3, 3); // 8 x 8, the bottom-right quarter on screen
    g.SetFillStyle(Bgi::SolidFill, 9);
    g.Bar(0, 0, 639, 479);
    g.PutImage(100, 100, image, Bgi::CopyPut);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(g.GetPixel(100 + x, 100 + y), x >= 4 && y >= 4 ? 15 : 0) << x << "," << y;
}

TEST_F(ImageTest, MalformedImagesAndShortBuffersAreIgnored)
{
    PaintBackground();
    auto image = Grab(g, 0, 0, 31, 31);
    const auto before = g.Screen().Pixels;
    // Truncated data, a header alone, nothing at all, an unknown operation.
    g.PutImage(100, 100, std::span<const uint8_t>(image).first(image.size() - 3), Bgi::CopyPut);
    g.PutImage(100, 100, std::span<const uint8_t>(image).first(4), Bgi::CopyPut);
    g.PutImage(100, 100, std::span<const uint8_t>(), Bgi::CopyPut);
    const uint8_t huge[] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
    g.PutImage(0, 0, huge, Bgi::CopyPut);
    g.PutImage(100, 100, image, 7);
    EXPECT_EQ(g.Screen().Pixels, before);
    // A buffer too small for the area is not written to.
    std::vector<uint8_t> small(Graphics::ImageSize(0, 0, 31, 31) - 1, 0xAB);
    g.GetImage(0, 0, 31, 31, small);
    EXPECT_EQ(small, std::vector<uint8_t>(small.size(), 0xAB));
    // The two unused bytes at the end are not needed to put an image.
    g.ClearDevice();
    g.PutImage(0, 0, std::span<const uint8_t>(image).first(image.size() - 2), Bgi::CopyPut);
    for (int x = 0; x < 32; ++x)
        EXPECT_EQ(g.GetPixel(x, 31), before[31 * 640 + x]);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
