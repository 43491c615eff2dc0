// Screen rectangles in absolute pixels. A is the top-left corner, B the bottom-right
// one; the rectangle is half-open: a point is inside when AX <= X < BX and
// AY <= Y < BY, so the right and bottom edges are outside. (Painting with the BGI
// calls is inclusive of B: a bar over Bounds fills through BX and BY.)
#pragma once

#include "kit/Point.h"

#include <algorithm>

struct Rect {
    int AX = 0;
    int AY = 0;
    int BX = 0;
    int BY = 0;

    constexpr Rect() = default;
    constexpr Rect(int ax, int ay, int bx, int by) : AX(ax), AY(ay), BX(bx), BY(by) {}
    constexpr Rect(Point a, Point b) : AX(a.X), AY(a.Y), BX(b.X), BY(b.Y) {}

    constexpr void Assign(int ax, int ay, int bx, int by) { *this = Rect(ax, ay, bx, by); }
    constexpr Point A() const { return {AX, AY}; }
    constexpr Point B() const { return {BX, BY}; }
    constexpr int Width() const { return BX - AX; }
    constexpr int Height() const { return BY - AY; }

    // All four coordinates move by the delta.
    constexpr Rect& Move(int dx, int dy)
    {
        AX += dx;
        AY += dy;
        BX += dx;
        BY += dy;
        return *this;
    }
    // Grows outward by (dx, dy) on each side; negative values shrink.
    constexpr Rect& Grow(int dx, int dy)
    {
        AX -= dx;
        AY -= dy;
        BX += dx;
        BY += dy;
        return *this;
    }
    constexpr Rect& Intersect(const Rect& other)
    {
        AX = std::max(AX, other.AX);
        AY = std::max(AY, other.AY);
        BX = std::min(BX, other.BX);
        BY = std::min(BY, other.BY);
        return *this;
    }
    constexpr Rect Moved(int dx, int dy) const { return Rect(*this).Move(dx, dy); }
    constexpr Rect Grown(int dx, int dy) const { return Rect(*this).Grow(dx, dy); }
    constexpr Rect Intersection(const Rect& other) const { return Rect(*this).Intersect(other); }

    constexpr bool IsEmpty() const { return BX <= AX || BY <= AY; }
    constexpr bool Intersects(const Rect& other) const { return !Intersection(other).IsEmpty(); }
    constexpr bool Contains(Point p) const { return p.X >= AX && p.X < BX && p.Y >= AY && p.Y < BY; }
    // B counts as inside: the hit test of what painting over the rectangle covers.
    constexpr bool ContainsInclusive(Point p) const { return p.X >= AX && p.X <= BX && p.Y >= AY && p.Y <= BY; }

    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};
