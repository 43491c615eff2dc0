// Where the window goes: the largest whole scale at which the picture and the
// window manager's frame fit the usable desktop, centred there, the top left corner
// kept on a desktop too small for scale 1; and the relative motion of full screen
// counted in picture pixels.
#include "platform/display/WindowPlacement.h"
#include "platform/display/SdlDisplay.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

constexpr WindowFrame NoFrame{};
constexpr WindowFrame TitleBar{20, 1, 1, 1}; // a window manager's title bar and edges

struct PlacementCase {
    const char* Name;
    int Width, Height;
    ScreenArea Usable;
    WindowFrame Frame;
    int Forced;
    int Scale, X, Y;
    bool TooSmall;
};

TEST(WindowPlacement, TheLargestScaleThatFitsWithTheFrameCentredOnTheUsableDesktop)
{
    const PlacementCase cases[] = {
        {"no window manager", 640, 480, {0, 0, 1400, 970}, NoFrame, 0, 2, 60, 5, false},
        // 960 rows and a 21-row frame need 981: scale 1, the frame inside the screen.
        {"a title bar that does not fit twice", 640, 480, {0, 0, 1400, 970}, TitleBar, 0, 1, 380, 254, false},
        {"a title bar that fits twice", 640, 480, {0, 0, 1400, 1050}, TitleBar, 0, 2, 60, 54, false},
        {"a panel at the top", 640, 480, {0, 30, 1920, 1050}, TitleBar, 0, 2, 320, 84, false},
        {"the second display", 640, 480, {1920, 0, 1280, 1024}, NoFrame, 0, 2, 1920, 32, false},
        {"the EGA picture", 640, 350, {0, 0, 1400, 970}, TitleBar, 0, 2, 60, 144, false},
        {"VEL52_SCALE wins", 640, 480, {0, 0, 1400, 970}, TitleBar, 3, 3, 1, 20, false},
        {"exactly the desktop", 640, 480, {0, 0, 642, 501}, TitleBar, 0, 1, 1, 20, false},
        // Too small: the top left corner (the menu bar) stays on the desktop.
        {"a desktop too small", 640, 480, {0, 0, 600, 400}, NoFrame, 0, 1, 0, 0, true},
        {"too small with the frame", 640, 480, {0, 0, 640, 480}, TitleBar, 0, 1, 1, 20, true},
        {"too small below a panel", 640, 480, {0, 24, 800, 400}, TitleBar, 0, 1, 80, 44, true},
    };
    for (const PlacementCase& c : cases) {
        const WindowPlacement place = WindowPlacement::Choose(c.Width, c.Height, c.Usable, c.Frame, c.Forced);
        EXPECT_EQ(place.Scale, c.Scale) << c.Name;
        EXPECT_EQ(place.X, c.X) << c.Name;
        EXPECT_EQ(place.Y, c.Y) << c.Name;
        EXPECT_EQ(place.DesktopTooSmall, c.TooSmall) << c.Name;
        if (!c.TooSmall && !c.Forced) {
            EXPECT_TRUE(place.OnDesktop(place.X, place.Y, c.Width * place.Scale, c.Height * place.Scale)) << c.Name;
        }
    }
}

TEST(WindowPlacement, OnTheDesktopMeansTheFrameToo)
{
    const WindowPlacement place = WindowPlacement::Choose(640, 480, {0, 0, 1400, 970}, TitleBar, 0);
    const struct {
        int X, Y, Width, Height;
        bool On;
    } cases[] = {
        {380, 254, 640, 480, true},  {1, 20, 640, 480, true},    // the frame's corner on the desktop's
        {0, 20, 640, 480, false},                                // its left edge off
        {1, 19, 640, 480, false},                                // its title bar off
        {759, 489, 640, 480, true},                              // the frame's far corner on the desktop's
        {760, 489, 640, 480, false}, {61, 25, 1280, 960, false}, // scale 2 reaches 15 rows below the screen
    };
    for (const auto& c : cases)
        EXPECT_EQ(place.OnDesktop(c.X, c.Y, c.Width, c.Height), c.On) << c.X << "," << c.Y << " " << c.Width;
}

// At normal speed the program's pointer follows the hand as the desktop's does:
// a screen pixel of motion is a screen pixel on the picture, whatever the scale.
TEST(WindowPlacement, RelativeMotionCountsInPicturePixels)
{
    const struct {
        int Scale;
        std::vector<int> Motion;
        std::vector<int> Pixels;
    } cases[] = {
        {1, {1, 5, -3}, {1, 5, -3}},       {2, {1, 1, 1, 1}, {0, 1, 0, 1}}, {2, {7, -1, -1, -1}, {3, 0, 0, -1}},
        {3, {2, 2, 2, -4}, {0, 1, 1, -1}}, {4, {-5, -3}, {-1, -1}},
    };
    for (const auto& c : cases) {
        int rest = 0;
        std::vector<int> pixels;
        for (int motion : c.Motion)
            pixels.push_back(SdlDisplay::ToPicturePixels(motion, c.Scale, rest));
        EXPECT_EQ(pixels, c.Pixels) << "scale " << c.Scale;
    }
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
