// Shared by the graphics tests: a fresh graphics context per test on a 640 x 480
// screen, a PNG of the screen in the test directory when a test fails, and small
// helpers to look at pixels.
#pragma once

#include "platform/display/Graphics.h"
#include "platform/display/PngWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

using PixelSet = std::set<std::pair<int, int>>;

class GraphicsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (HasFailure()) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            const std::string name = std::string(info->test_suite_name()) + "." + info->name() + ".png";
            WritePng(g.Screen(), name);
        }
    }

    // Every position holding `colour`.
    PixelSet PixelsOf(int colour) const
    {
        PixelSet set;
        const Framebuffer& s = g.Screen();
        for (int y = 0; y < s.Height; ++y)
            for (int x = 0; x < s.Width; ++x)
                if (s.At(x, y) == colour)
                    set.emplace(x, y);
        return set;
    }
    // Every position not holding `colour`.
    PixelSet PixelsNot(int colour) const
    {
        PixelSet set;
        const Framebuffer& s = g.Screen();
        for (int y = 0; y < s.Height; ++y)
            for (int x = 0; x < s.Width; ++x)
                if (s.At(x, y) != colour)
                    set.emplace(x, y);
        return set;
    }
    // A busy background that every operation visibly changes.
    void PaintBackground()
    {
        Framebuffer& s = g.Screen();
        for (int y = 0; y < s.Height; ++y)
            for (int x = 0; x < s.Width; ++x)
                s.Pixels[static_cast<size_t>(y) * s.Width + x] = static_cast<uint8_t>((x / 3 + y / 5 * 7) % 16);
    }

    Graphics g;
};

// The kit font as the build makes it.
inline bool LoadKitFont(BitmapFont& font)
{
    std::ifstream file(VEL52_BINARY_DIR "/kitfont.bin", std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return font.Load(data);
}
