// Screenshots: the written file is a 16-colour palette PNG that reads back pixel
// for pixel, and a write that cannot succeed leaves the old file alone.
#include "platform/display/PngWriter.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

namespace fs = std::filesystem;

// The defaults match no palette PNG: colour type -1 is no PNG type, so a field left unread fails
// the comparisons.
struct Picture {
    int width = 0, height = 0, colourType = -1, bitDepth = 0, paletteSize = 0;
    png_color palette[256]{};
    std::vector<uint8_t> pixels;
};

// Reads with no libpng transforms set, so the rows hold the stored palette indexes. The buffer has
// one byte per pixel, which fits the 8-bit palette files read here.
bool ReadPng(const std::string& path, Picture& picture)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, so a damaged file ends as false with the
    // reader and the file released.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    picture.width = static_cast<int>(png_get_image_width(png, info));
    picture.height = static_cast<int>(png_get_image_height(png, info));
    picture.colourType = png_get_color_type(png, info);
    picture.bitDepth = png_get_bit_depth(png, info);
    // The palette returned belongs to the png structures, so it is copied out before they are
    // destroyed.
    png_colorp palette = nullptr;
    png_get_PLTE(png, info, &palette, &picture.paletteSize);
    std::copy(palette, palette + picture.paletteSize, picture.palette);
    picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
    // The row pointers lead into one gapless buffer (at width 37, row 2 starts at 74), so it
    // compares directly with the framebuffer's pixels.
    std::vector<png_bytep> rows(static_cast<size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y)
        rows[y] = picture.pixels.data() + static_cast<size_t>(y) * picture.width;
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return true;
}

class PngWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One directory per test name keeps the tests' files apart, which the counts of directory
        // entries rely on.
        dir = fs::current_path() /
              ("png-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(PngWriterTest, WritesAPalettePngThatReadsBack)
{
    Framebuffer screen;
    screen.Resize(37, 11);
    // 7 and 16 share no factor, so any 16 pixels in a row hold all 16 colours. Row 1 starts at 37
    // * 7 % 16 = 3 and row 0 at 0, so shifted or swapped rows show up.
    for (size_t i = 0; i < screen.Pixels.size(); ++i)
        screen.Pixels[i] = static_cast<uint8_t>(i * 7 % 16);
    const std::string path = (dir / "shot.png").string();
    ASSERT_TRUE(WritePng(screen, path));
    Picture picture;
    ASSERT_TRUE(ReadPng(path, picture));
    EXPECT_EQ(picture.width, 37);
    EXPECT_EQ(picture.height, 11);
    EXPECT_EQ(picture.colourType, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(picture.bitDepth, 8);
    ASSERT_EQ(picture.paletteSize, 16);
    for (int i = 0; i < 16; ++i) {
        const uint32_t rgb = (picture.palette[i].red << 16) | (picture.palette[i].green << 8) | picture.palette[i].blue;
        EXPECT_EQ(rgb, EgaPalette[i]) << i;
    }
    EXPECT_EQ(picture.pixels, screen.Pixels);
    // Nothing but the picture is left in the directory.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(PngWriterTest, FailedWriteLeavesTheOldFile)
{
    const fs::path path = dir / "shot.png";
    // The temporary stream closes at the end of this statement, so the old content is on disk
    // before the first write.
    std::ofstream(path) << "old";
    Framebuffer broken;
    broken.Width = 0;
    EXPECT_FALSE(WritePng(broken, path.string()));
    Framebuffer shortPixels;
    shortPixels.Pixels.resize(10);
    EXPECT_FALSE(WritePng(shortPixels, path.string()));
    Framebuffer good;
    EXPECT_FALSE(WritePng(good, (dir / "missing" / "shot.png").string()));
    EXPECT_FALSE(WritePng(good, ""));
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
    // A leftover temporary file or a newly made "missing" directory would raise this count.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(PngWriterTest, ColourNumbersAboveFifteenStayValid)
{
    Framebuffer screen;
    screen.Resize(2, 1);
    // Only the low four bits survive: 0x1F gives 15 and 0xF3 gives 3. Clamping to 15 would turn
    // the second into 15 too.
    screen.Pixels = {0x1F, 0xF3};
    const std::string path = (dir / "odd.png").string();
    ASSERT_TRUE(WritePng(screen, path));
    Picture picture;
    ASSERT_TRUE(ReadPng(path, picture));
    EXPECT_EQ(picture.pixels, (std::vector<uint8_t>{15, 3}));
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
