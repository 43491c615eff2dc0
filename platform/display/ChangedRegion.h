// The parts of the framebuffer drawn since a presenter last showed it: a short list
// of rectangles. Drawing adds the box of what it touched; a box that overlaps or
// touches one already listed without growing their joint area past the two apart is
// merged into it, and beyond MaxRects the two that waste least when joined are
// merged, so the list stays short however much is drawn and a presenter converts
// little more than what changed.
#pragma once

#include <cstddef>
#include <vector>

// Pixel positions [Left, Right) x [Top, Bottom).
struct PixelRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    bool Empty() const { return Right <= Left || Bottom <= Top; }
    long long Area() const { return Empty() ? 0 : static_cast<long long>(Right - Left) * (Bottom - Top); }
    bool Contains(const PixelRect& other) const
    {
        return other.Left >= Left && other.Right <= Right && other.Top >= Top && other.Bottom <= Bottom;
    }
    bool Intersects(const PixelRect& other) const
    {
        return other.Left < Right && other.Right > Left && other.Top < Bottom && other.Bottom > Top;
    }
    PixelRect United(const PixelRect& other) const;
    PixelRect Clipped(const PixelRect& bounds) const;
    bool operator==(const PixelRect&) const = default;
};

class ChangedRegion {
public:
    static constexpr size_t MaxRects = 16;

    // The screen the rectangles are clipped to; everything on it counts as changed.
    void Reset(int width, int height);
    // The inclusive box x1..x2, y1..y2 (either order, any coordinates) has changed;
    // false when no part of it is on the screen.
    bool Add(long long x1, long long y1, long long x2, long long y2);
    void AddAll();
    bool Empty() const { return rects_.empty(); }
    const std::vector<PixelRect>& Rects() const { return rects_; }
    // The rectangles to show, and the list starts empty again.
    std::vector<PixelRect> Take();

private:
    void Insert(PixelRect rect);
    void MergeCheapestPair();

    PixelRect bounds_;
    std::vector<PixelRect> rects_;
};
