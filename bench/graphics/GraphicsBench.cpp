// Speed of the full-screen graphics operations the kit leans on (saving and
// restoring window backgrounds, clearing, filling), as ratios to plain memcpy and
// memset of the framebuffer measured in the same run. Prints; asserts nothing.
#include "platform/display/Graphics.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// The best of several rounds of `repeat` calls, in nanoseconds a call.
double Time(int repeat, const std::function<void()>& work)
{
    double best = 1e300;
    for (int round = 0; round < 7; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < repeat; ++i)
            work();
        const auto end = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::nano>(end - start).count() / repeat);
    }
    return best;
}

} // namespace

int main()
{
    Graphics g;
    Framebuffer& screen = g.Screen();
    for (size_t i = 0; i < screen.Pixels.size(); ++i)
        screen.Pixels[i] = static_cast<uint8_t>((i * 7 + i / 640) % 16);
    const int maxX = g.GetMaxX(), maxY = g.GetMaxY();
    std::vector<uint8_t> copy(screen.Pixels.size());
    std::vector<uint8_t> image(Graphics::ImageSize(0, 0, maxX, maxY));
    volatile uint8_t sink = 0;

    const double memcpyNs = Time(200, [&] {
        std::memcpy(copy.data(), screen.Pixels.data(), copy.size());
        sink = sink + copy[123];
    });
    const double memsetNs = Time(200, [&] {
        std::memset(screen.Pixels.data(), copy[7] & 15, screen.Pixels.size());
        sink = sink + screen.Pixels[321];
    });
    const double getNs = Time(50, [&] { g.GetImage(0, 0, maxX, maxY, image); });
    const double putNs = Time(50, [&] { g.PutImage(0, 0, image, Bgi::CopyPut); });
    const double xorNs = Time(50, [&] { g.PutImage(0, 0, image, Bgi::XorPut); });
    const double barNs = Time(50, [&] { g.Bar(0, 0, maxX, maxY); });
    const double fillNs = Time(10, [&] {
        // The screen is one colour after the bars: no border anywhere, the whole screen.
        const int colour = g.GetPixel(0, 0);
        g.SetFillStyle(Bgi::SolidFill, (colour + 1) & 15);
        g.FloodFill(320, 240, (colour + 2) & 15);
    });
    const double circleNs = Time(200, [&] { g.Circle(320, 240, 230); });
    const double hugeCircleNs = Time(200, [&] { g.Circle(320, 100240, 100000); });

    std::printf("full screen %dx%d, memcpy %.1f us, memset %.1f us\n", maxX + 1, maxY + 1, memcpyNs / 1000,
                memsetNs / 1000);
    std::printf("GetImage + PutImage (copy) / memcpy: %6.2f\n", (getNs + putNs) / memcpyNs);
    std::printf("GetImage               / memcpy: %6.2f\n", getNs / memcpyNs);
    std::printf("PutImage copy          / memcpy: %6.2f\n", putNs / memcpyNs);
    std::printf("PutImage xor           / memcpy: %6.2f\n", xorNs / memcpyNs);
    std::printf("Bar                    / memset: %6.2f\n", barNs / memsetNs);
    std::printf("FloodFill whole screen / memset: %6.2f\n", fillNs / memsetNs);
    std::printf("Circle r 230 / memcpy: %6.2f, r 100000 through the screen / memcpy: %6.2f\n", circleNs / memcpyNs,
                hugeCircleNs / memcpyNs);
    return sink == 255 ? 1 : 0;
}
