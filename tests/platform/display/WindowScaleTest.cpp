// The scale a window opens at: VEL52_SCALE when it names one, else the largest
// whole scale at which the picture fits the desktop's usable space.
#include "platform/display/SdlDisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

TEST(WindowScale, TheLargestWholeScaleThatFitsTheDesktop)
{
    const struct {
        int Width, Height, SpaceWidth, SpaceHeight, Scale;
    } cases[] = {
        {640, 480, 1366, 740, 1},    // a laptop with a panel: 960 rows would not fit
        {640, 480, 1920, 1050, 2},   // full HD
        {640, 480, 1280, 960, 2},    // exactly twice
        {640, 480, 1279, 960, 1},    // a pixel short
        {640, 480, 3840, 2130, 4},   // 4K
        {640, 350, 1366, 740, 2},    // the EGA mode fits twice where VGA fits once
        {640, 200, 1920, 1050, 3},   // the width decides
        {640, 480, 600, 400, 1},     // a screen too small still gets scale 1
        {640, 200, 10000, 10000, 8}, // never beyond 8
        {0, 0, 1920, 1080, 1},       // no picture yet
    };
    for (const auto& c : cases)
        EXPECT_EQ(SdlDisplay::ScaleToFit(c.Width, c.Height, c.SpaceWidth, c.SpaceHeight), c.Scale)
            << c.Width << "x" << c.Height << " on " << c.SpaceWidth << "x" << c.SpaceHeight;
}

TEST(WindowScale, Vel52ScaleForcesAScaleAndAnythingElseFits)
{
    const char* saved = std::getenv("VEL52_SCALE");
    const std::optional<std::string> keep = saved ? std::optional<std::string>(saved) : std::nullopt;
    const struct {
        const char* Text;
        int Scale; // 0: the largest that fits
    } cases[] = {{nullptr, 0}, {"", 0}, {"1", 1}, {"3", 3}, {"8", 8}, {"0", 0}, {"9", 0}, {"2x", 0}, {"-2", 0}};
    for (const auto& c : cases) {
        if (c.Text)
            setenv("VEL52_SCALE", c.Text, 1);
        else
            unsetenv("VEL52_SCALE");
        EXPECT_EQ(SdlDisplay::ScaleFromEnvironment(), c.Scale) << (c.Text ? c.Text : "unset");
    }
    if (keep)
        setenv("VEL52_SCALE", keep->c_str(), 1);
    else
        unsetenv("VEL52_SCALE");
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
