// The picture in an SDL window surface: the framebuffer's colour numbers turned
// into the surface's pixel format through the palette, every pixel replicated into
// a square of the whole scale, centred on black when the surface is larger (full
// screen), and the mouse pointer drawn over it. Only the rectangles asked for are
// converted, so a blinking cursor costs a few hundred pixels, not a frame.
#pragma once

#include "platform/display/ChangedRegion.h"
#include "platform/display/EventDriver.h"
#include "platform/display/Framebuffer.h"

#include <SDL.h>

#include <array>
#include <cstdint>
#include <vector>

class WindowSurface {
public:
    // Where the framebuffer sits on a surface of that size: the wanted scale, or
    // less where the surface is too small for it (never below 1); Fit::Largest takes the
    // largest scale that fits instead (full screen).
    enum class Fit { Wanted, Largest };
    void Layout(SDL_Surface* surface, int width, int height, int wantedScale, Fit fit);
    SDL_Surface* Surface() const { return surface_; }
    int Scale() const { return scale_; }
    int OffsetX() const { return offsetX_; }
    int OffsetY() const { return offsetY_; }

    // Maps the palette into the surface's format; false when it was mapped already.
    bool MapColours(const std::array<uint32_t, 16>& palette);
    // Paints the whole surface black (the borders around the picture).
    void Clear();
    // Converts these parts of the framebuffer into the surface.
    void Convert(const Framebuffer& screen, const std::vector<PixelRect>& rects);
    // The pointer's 16 x 16 box in framebuffer pixels, and drawing it over the
    // converted picture (from the colours under it in the framebuffer).
    static PixelRect PointerBox(PointerShape shape, int x, int y);
    void DrawPointer(const Framebuffer& screen, PointerShape shape, int x, int y);
    // The surface rectangles that show these framebuffer rectangles.
    std::vector<SDL_Rect> WindowRects(const std::vector<PixelRect>& rects) const;

    // Window positions to framebuffer pixels (clamped onto the picture) and back
    // (the middle of the pixel's square).
    void ToFramebuffer(int& x, int& y) const;
    void ToWindow(int& x, int& y) const;

private:
    PixelRect Visible() const { return {0, 0, visibleWidth_, visibleHeight_}; }
    template <int Bytes>
    void ConvertRect(const Framebuffer& screen, const PixelRect& rect);
    void FillSquare(int x, int y, uint32_t value);

    SDL_Surface* surface_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int scale_ = 1;
    int offsetX_ = 0;
    int offsetY_ = 0;
    int visibleWidth_ = 0; // framebuffer columns and rows that fit on the surface
    int visibleHeight_ = 0;
    bool mapped_ = false;
    uint32_t mappedFormat_ = 0;
    std::array<uint32_t, 16> palette_{};
    std::array<uint32_t, 16> colours_{}; // in the surface's format
};
