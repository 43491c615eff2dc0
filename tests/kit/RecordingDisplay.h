// Test support: a display that keeps what it was asked to show. It is attached to
// the program's event driver for its life (so the pauses go through it, as they go
// through the window), records every present of a changed framebuffer with the
// clock's time, and when the window's events were pumped. A test may act as the
// window system at a pump (OnPump: the close button, an expose). The waits of the
// tests run on the virtual clock: a wait without an end fails the test.
#pragma once

#include "kit/Rect.h"
#include "platform/Clock.h"
#include "platform/display/Display.h"
#include "platform/display/EventDriver.h"
#include "platform/display/Graphics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

class RecordingDisplay final : public Display {
public:
    struct Frame {
        uint64_t AtMs = 0;
        uint64_t Version = 0;
        std::vector<uint8_t> Pixels;
    };

    RecordingDisplay() { Events().AttachDisplay(this); }
    ~RecordingDisplay() override { Events().AttachDisplay(nullptr); }
    RecordingDisplay(const RecordingDisplay&) = delete;
    RecordingDisplay& operator=(const RecordingDisplay&) = delete;

    const char* Name() const override { return "recording"; }
    bool OpenScreen(int, int) override { return true; }
    void PumpInput() override
    {
        Pumps.push_back(TheClock().NowMs());
        if (OnPump)
            OnPump();
    }
    void WaitInput(int timeoutMs) override
    {
        if (timeoutMs >= 0)
            return; // the virtual clock moves on by itself
        ADD_FAILURE() << "a wait without an end: no input will come";
        Events().Wake();
    }
    void Wake() override {}
    void Present(bool) override
    {
        const Framebuffer& screen = Gfx().Screen();
        if (!Frames.empty() && Frames.back().Version == screen.Version)
            return;
        Frames.push_back(Frame{TheClock().NowMs(), screen.Version, screen.Pixels});
    }
    void WarpPointer(int, int) override {}
    void Close() override {}

    // The rectangle's pixels (inclusive corners) in a frame, or on the screen now.
    static std::vector<uint8_t> Region(const std::vector<uint8_t>& pixels, const Rect& r)
    {
        const int width = Gfx().Screen().Width;
        std::vector<uint8_t> part;
        for (int y = r.AY; y <= r.BY; ++y)
            for (int x = r.AX; x <= r.BX; ++x)
                part.push_back(pixels[static_cast<size_t>(y) * width + x]);
        return part;
    }
    static std::vector<uint8_t> RegionNow(const Rect& r) { return Region(Gfx().Screen().Pixels, r); }

    std::vector<Frame> Frames;
    std::vector<uint64_t> Pumps; // the clock at every pump of the window's events
    std::function<void()> OnPump;
};
