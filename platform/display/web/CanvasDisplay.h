// The display in the browser: the framebuffer drawn into the page's canvas (the
// page scales it by whole multiples, crisp and centred), only the changed
// rectangles converted through the palette; the mouse pointer drawn on a canvas
// laid over it, so the picture itself stays the framebuffer's pixels. Keys go
// through the same KeyMap as the SDL window's: the page hands over each key as
// SDL would (position, key, modifiers, then its text), so codes, Alt chords and
// the lone Alt are the native program's.
//
// Waiting returns to the browser (Asyncify): the wait is a promise that the
// page's next input event or a timer resolves, so an idle page runs nothing.
#pragma once

#include "platform/display/Display.h"
#include "platform/display/EventDriver.h"
#include "platform/display/KeyMap.h"

#include <cstdint>
#include <vector>

struct Framebuffer;
struct PixelRect;

class CanvasDisplay final : public Display {
public:
    CanvasDisplay() = default;

    const char* Name() const override { return "canvas"; }
    bool OpenScreen(int width, int height) override;
    void PumpInput() override;
    void WaitInput(int timeoutMs) override;
    void Wake() override;
    void Present(bool urgent) override;
    void WarpPointer(int, int) override {} // a page cannot move the system's pointer
    void Close() override;

private:
    // What the pointer canvas shows.
    struct Shown {
        bool Visible = false;
        PointerShape Shape = PointerShape::Arrow;
        int X = -1;
        int Y = -1;
        uint64_t Version = ~0ull;
        bool operator==(const Shown&) const = default;
    };

    void Handle(const int* record, const char* text);
    void HandleKey(int kind, const int* record, const char* text);
    void HandleButton(int kind, const int* record);
    void Convert(const Framebuffer& screen, const PixelRect& rect);
    void ShowPointer(const Framebuffer& screen, const Shown& now);

    int width_ = 0;
    int height_ = 0;
    bool dirty_ = true; // the whole picture is converted again
    uint8_t buttons_ = 0;
    Shown shown_;
    KeyMap keys_;
    std::vector<uint8_t> rgba_; // one rectangle's pixels on their way to the page
};
