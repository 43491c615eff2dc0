// The platform as a whole in headless mode: graphics open through the display's
// hook, the wait blocks in the display, signals become quit requests, and the
// screenshot is written at the end. Also the pointer bitmaps the presenter draws.
#include "platform/display/Platform.h"
#include "platform/display/Display.h"
#include "platform/display/EventDriver.h"
#include "platform/display/Graphics.h"
#include "platform/display/PointerShapes.h"

#include <gtest/gtest.h>
#include <png.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace fs = std::filesystem;

namespace {

// Runs each test between a start and a stop of the headless platform, with the screenshot going to
// a temporary file. The tests work through the process-wide Gfx() and Events(), so input queued by
// one test could reach the next unless the event state is reset on both sides. Stopping the
// platform is what writes the screenshot, which is why the file is checked or deleted only after
// that. The pointer shape tests need no platform and stand outside the fixture.
class HeadlessPlatform : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test runs in parallel apart, and removing a leftover file means
        // that a picture found later was written by this test.
        shot = fs::temp_directory_path() / ("vel52-shot-" + std::to_string(getpid()) + ".png");
        fs::remove(shot);
        // Both variables must be in place before Start, so that the platform comes up with the
        // headless display and the screenshot path.
        setenv("VEL52_DISPLAY", "headless", 1);
        setenv("VEL52_SCREENSHOT", shot.c_str(), 1);
        Events().Reset();
        Platform::Start();
    }
    void TearDown() override
    {
        // Some tests have already stopped the platform themselves, so Stop must accept a second
        // call.
        Platform::Stop();
        Events().Reset();
        unsetenv("VEL52_SCREENSHOT");
        unsetenv("VEL52_DISPLAY");
        fs::remove(shot);
    }
    fs::path shot;
};

// The picture as 8-bit RGB, read back with libpng.
std::vector<uint8_t> ReadRgb(const fs::path& path, unsigned& width, unsigned& height)
{
    png_image image{};
    // libpng's simplified interface requires the version to be set before the read begins.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    // The format is chosen between the two read calls: libpng then converts the palette file to
    // three bytes per pixel, and PNG_IMAGE_SIZE depends on it. A 640 x 480 picture takes 921600
    // bytes.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    // Set only on success; after a failure the caller gets an empty vector and its width and
    // height are unchanged.
    width = image.width;
    height = image.height;
    return pixels;
}

TEST_F(HeadlessPlatform, ScreenshotOfTheFramebufferIsWrittenAtTheEnd)
{
    ASSERT_STREQ(Platform::Screen()->Name(), "headless");
    ASSERT_EQ(Gfx().InitGraph(), Bgi::GrOk);
    Gfx().SetFillStyle(Bgi::SolidFill, 4);
    // Both corners belong to the bar, so it covers 10 to 29 across and 20 to 39 down, and (30, 40)
    // is the first point diagonally outside.
    Gfx().Bar(10, 20, 29, 39);
    Events().ShowPointer(); // the pointer is never in the picture
    // The pointer is placed on the bar's corner, so if it were drawn, the check of (10, 20) would
    // not find the bar's colour.
    Events().SetPointerPosition(10, 20);
    EXPECT_FALSE(fs::exists(shot));
    Platform::Stop();
    ASSERT_TRUE(fs::exists(shot));
    unsigned width = 0, height = 0;
    std::vector<uint8_t> rgb = ReadRgb(shot, width, height);
    ASSERT_EQ(width, 640u);
    ASSERT_EQ(height, 480u);
    // Packs three bytes into 0xRRGGBB. For (10, 20) the offset is (20 * 640 + 10) * 3 = 38430.
    auto at = [&](int x, int y) {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return (p[0] << 16) | (p[1] << 8) | p[2];
    };
    EXPECT_EQ(at(10, 20), 0xAA0000);
    EXPECT_EQ(at(29, 39), 0xAA0000);
    EXPECT_EQ(at(30, 40), 0x000000);
    // Gfx() outlives the test, so the graphics mode is closed here rather than left open for the
    // next one.
    Gfx().CloseGraph();
}

TEST_F(HeadlessPlatform, WaitBlocksInTheDisplayUntilInputArrives)
{
    std::thread feeder([] {
        // The pause gives the main thread time to enter Wait before the key arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Events().InjectKey(0x011B);
    });
    Events().Wait();
    // Joined before any ASSERT can leave the test, since destroying a thread that is still
    // joinable ends the process.
    feeder.join();
    uint16_t code = 0;
    uint8_t shift = 0;
    ASSERT_TRUE(Events().GetKey(code, shift));
    EXPECT_EQ(code, 0x011B);
}

TEST_F(HeadlessPlatform, TerminationSignalBecomesAQuitRequest)
{
    // By default SIGTERM would kill the test process; getting past this line depends on the
    // handling Start has set up.
    raise(SIGTERM);
    Events().Wait(); // returns once the watcher has queued Alt-X
    uint16_t code = 0;
    uint8_t shift = 0;
    ASSERT_TRUE(Events().GetKey(code, shift));
    EXPECT_EQ(code, 0x2D00);
    EXPECT_EQ(Events().QuitRequested(), QuitReason::Signal);
}

TEST_F(HeadlessPlatform, StopAndStartAgain)
{
    Platform::Stop();
    EXPECT_FALSE(Platform::Running());
    // Stopping must also detach the display from the event driver, and the second start must
    // attach the current one.
    EXPECT_EQ(Events().AttachedDisplay(), nullptr);
    Platform::Start();
    EXPECT_TRUE(Platform::Running());
    EXPECT_EQ(Events().AttachedDisplay(), Platform::Screen());
}

TEST(PointerShapes, EveryShapeHasItsHotSpotAtTheTopLeft)
{
    for (PointerShape shape :
         {PointerShape::Arrow, PointerShape::Hand, PointerShape::Hourglass, PointerShape::FourWay}) {
        const PointerImage& image = PointerShapes::Image(shape);
        EXPECT_EQ(image.HotX, 0);
        EXPECT_EQ(image.HotY, 0);
        int opaque = 0;
        for (int row = 0; row < 16; ++row)
            for (int column = 0; column < 16; ++column)
                opaque += PointerShapes::Colour(image, column, row, 7) >= 0;
        EXPECT_GT(opaque, 20) << static_cast<int>(shape);
    }
    // The arrow's tip is on the hot spot.
    EXPECT_EQ(PointerShapes::Colour(PointerShapes::Image(PointerShape::Arrow), 0, 0, 7), 0);
}

TEST(PointerShapes, ColourFollowsTheMouseDriversMasks)
{
    PointerImage image{};
    image.ScreenMask[0] = 0xC000;                             // columns 0 and 1 keep the screen
    image.PointerMask[0] = 0x6000;                            // columns 1 and 2 invert
    EXPECT_EQ(PointerShapes::Colour(image, 0, 0, 9), -1);     // transparent
    EXPECT_EQ(PointerShapes::Colour(image, 1, 0, 9), 9 ^ 15); // inverted screen
    EXPECT_EQ(PointerShapes::Colour(image, 2, 0, 9), 15);     // white
    EXPECT_EQ(PointerShapes::Colour(image, 3, 0, 9), 0);      // black
    EXPECT_EQ(PointerShapes::Colour(image, 16, 0, 9), -1);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
