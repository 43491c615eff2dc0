// Drawing primitives of the graphics layer: drawing state, pixels, lines in the BGI
// line styles, rectangles, bars, circles, arcs and the flood fill. Every primitive
// clips against the screen before it loops, so coordinates far off the screen cost
// nothing and cannot overflow: positions are worked out in 64 (or 128) bits.
#include "platform/display/Graphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

namespace {

using i64 = int64_t;
using i128 = __int128;

constexpr int GrError = -11;

// An inclusive rectangle of pixel positions.
struct Box {
    i64 Left, Top, Right, Bottom;
    bool Contains(i64 x, i64 y) const { return x >= Left && x <= Right && y >= Top && y <= Bottom; }
};

Box ScreenBox(const Framebuffer& fb)
{
    return {0, 0, fb.Width - 1, fb.Height - 1};
}

i64 FloorDiv(i128 a, i64 b) // b > 0
{
    i128 q = a / b;
    if (a % b != 0 && a < 0)
        --q;
    return static_cast<i64>(q);
}

bool XMajor(i64 x1, i64 y1, i64 x2, i64 y2)
{
    return (x2 > x1 ? x2 - x1 : x1 - x2) >= (y2 > y1 ? y2 - y1 : y1 - y2);
}

// Walks the pixels of the line (x1, y1)-(x2, y2) that lie inside `clip`, calling
// plot(x, y, step), where step counts pixels from (x1, y1): the line pattern's phase.
// The minor coordinate of pixel i along the major axis is
//     b0 + floor((2*i*d + n) / (2*n))      (n major length, d minor change),
// walked from the end with the smaller major coordinate, so a line covers the same
// pixels whichever end it is drawn from (an exclusive-or outline drawn again erases
// itself exactly). Only the steps inside the clip box are visited.
template <class Plot>
void WalkLine(i64 x1, i64 y1, i64 x2, i64 y2, const Box& clip, Plot&& plot)
{
    const bool xMajor = XMajor(x1, y1, x2, y2);
    i64 a0 = xMajor ? x1 : y1, b0 = xMajor ? y1 : x1;
    i64 a1 = xMajor ? x2 : y2, b1 = xMajor ? y2 : x2;
    const i64 majorLo = xMajor ? clip.Left : clip.Top, majorHi = xMajor ? clip.Right : clip.Bottom;
    const i64 minorLo = xMajor ? clip.Top : clip.Left, minorHi = xMajor ? clip.Bottom : clip.Right;
    const bool reversed = a1 < a0;
    if (reversed) {
        std::swap(a0, a1);
        std::swap(b0, b1);
    }
    const i64 n = a1 - a0;
    const i64 d = b1 - b0; // |d| <= n
    auto emit = [&](i64 i, i64 minor) {
        if (minor < minorLo || minor > minorHi)
            return;
        const i64 step = reversed ? n - i : i;
        if (xMajor)
            plot(a0 + i, minor, step);
        else
            plot(minor, a0 + i, step);
    };
    const i64 first = std::max<i64>(0, majorLo - a0);
    const i64 last = std::min<i64>(n, majorHi - a0);
    if (first > last)
        return;
    if (n == 0) {
        emit(0, b0);
        return;
    }
    // Quotient and remainder of the division above, stepped incrementally.
    const i64 twoN = 2 * n;
    const i64 twoD = 2 * d;
    const i128 num = static_cast<i128>(2) * first * d + n;
    i64 q = FloorDiv(num, twoN);
    i64 r = static_cast<i64>(num - static_cast<i128>(q) * twoN);
    for (i64 i = first; i <= last; ++i) {
        emit(i, b0 + q);
        r += twoD;
        if (r >= twoN) {
            r -= twoN;
            ++q;
        } else if (r < 0) {
            r += twoN;
            --q;
        }
    }
}

// A line in a style: `pattern` bit 15 first, one bit a pixel from the start point;
// thickness 3 draws three parallel lines offset by one pixel across the major axis.
// The clip box is grown by the offset so a thick line just off the screen still
// shows its outer strand.
template <class Plot>
void StrokeLine(i64 x1, i64 y1, i64 x2, i64 y2, int thickness, uint16_t pattern, const Box& screen, Plot&& plot)
{
    const bool xMajor = XMajor(x1, y1, x2, y2);
    const int reach = thickness == Bgi::ThickWidth ? 1 : 0;
    for (int offset = -reach; offset <= reach; ++offset) {
        const i64 ox = xMajor ? 0 : offset;
        const i64 oy = xMajor ? offset : 0;
        const Box clip{screen.Left - ox, screen.Top - oy, screen.Right - ox, screen.Bottom - oy};
        WalkLine(x1, y1, x2, y2, clip, [&](i64 x, i64 y, i64 step) {
            if ((pattern >> (15 - step % 16)) & 1)
                plot(x + ox, y + oy);
        });
    }
}

// The pixels a stroked line can cover, as a box (exact for the axis-aligned sides of
// a rectangle).
Box StrokeBox(i64 x1, i64 y1, i64 x2, i64 y2, int thickness)
{
    const i64 reach = thickness == Bgi::ThickWidth ? 1 : 0;
    const bool xMajor = XMajor(x1, y1, x2, y2);
    Box box{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    if (xMajor) {
        box.Top -= reach;
        box.Bottom += reach;
    } else {
        box.Left -= reach;
        box.Right += reach;
    }
    return box;
}

// The midpoint circle in closed form. In the octant 0 <= x <= y the circle of radius r
// has, in column x, the largest y with x*x + y*y - y < r*r: exactly where the
// incremental midpoint walk (d = 1 - r, plot while x <= y) puts it. Computing a column
// directly lets a huge circle visit only the columns that can reach the screen.
// Returns -1 when the column holds no pixel.
i64 OctantY(i64 x, i64 r)
{
    const i128 limit = static_cast<i128>(r) * r - static_cast<i128>(x) * x - 1; // y*(y-1) <= limit
    if (limit < 0)
        return -1;
    i64 y = static_cast<i64>((1.0L + std::sqrt(static_cast<long double>(4 * limit + 1))) / 2);
    while (y > 0 && static_cast<i128>(y) * (y - 1) > limit)
        --y;
    while (static_cast<i128>(y + 1) * y <= limit)
        ++y;
    return y;
}

// Visits the pixels of the midpoint circle of radius r (r >= 1) around the origin that
// can fall into `clip` once moved to (cx, cy): plot(dx, dy, acrossX), where acrossX
// tells whether the curve runs mostly vertically there (a thick stroke then widens
// horizontally). Pixels where two octants meet may come twice.
template <class Plot>
void WalkCircle(i64 cx, i64 cy, i64 r, const Box& clip, Plot&& plot)
{
    for (int image = 0; image < 8; ++image) {
        const i64 sx = (image & 1) ? -1 : 1;
        const i64 sy = (image & 2) ? -1 : 1;
        const bool swapped = (image & 4) != 0;
        // The screen coordinate that moves with x: X for the flat octants, Y for the steep.
        const i64 centre = swapped ? cy : cx;
        const i64 lo = swapped ? clip.Top : clip.Left;
        const i64 hi = swapped ? clip.Bottom : clip.Right;
        const i64 sign = swapped ? sy : sx;
        i64 first = sign > 0 ? lo - centre : centre - hi;
        i64 last = sign > 0 ? hi - centre : centre - lo;
        first = std::max<i64>(first, 0);
        last = std::min<i64>(last, r);
        for (i64 x = first; x <= last; ++x) {
            const i64 y = OctantY(x, r);
            if (y < x)
                break;
            if (swapped)
                plot(sx * y, sy * x, true);
            else
                plot(sx * x, sy * y, false);
        }
    }
}

// Whether the direction (dx, dy) (screen y grows downwards) lies on the arc that runs
// counter-clockwise `span` degrees from `start` (0 <= start < 360, 0 <= span < 360).
bool OnArc(i64 dx, i64 dy, double start, double span)
{
    constexpr double Tolerance = 1e-9; // axis points come out of atan2 a rounding off
    double angle = std::atan2(-static_cast<double>(dy), static_cast<double>(dx)) * 180.0 / std::numbers::pi;
    double from = std::fmod(angle - start + 720.0, 360.0);
    if (from > 360.0 - Tolerance)
        from -= 360.0;
    return from >= -Tolerance && from <= span + Tolerance;
}

} // namespace

Graphics::Graphics() = default;

Graphics& Gfx()
{
    static Graphics graphics;
    return graphics;
}

// --- state -------------------------------------------------------------------------

void Graphics::SetColor(int colour)
{
    colour_ = colour & 15;
}

void Graphics::SetLineStyle(int style, uint16_t pattern, int thickness)
{
    static constexpr uint16_t Patterns[] = {0xFFFF, 0xCCCC, 0xFC78, 0xF8F8}; // solid dotted centre dashed
    if (style < Bgi::SolidLn || style > Bgi::UserBitLn ||
        (thickness != Bgi::NormWidth && thickness != Bgi::ThickWidth)) {
        result_ = GrError;
        return;
    }
    lineStyle_ = style;
    linePattern_ = style == Bgi::UserBitLn ? pattern : Patterns[style];
    lineThickness_ = thickness;
}

void Graphics::SetFillStyle(int pattern, int colour)
{
    if (pattern < Bgi::EmptyFill || pattern > 12) {
        result_ = GrError;
        return;
    }
    fillPattern_ = pattern;
    fillColour_ = colour & 15;
}

void Graphics::SetWriteMode(int mode)
{
    if (mode == Bgi::CopyPut || mode == Bgi::XorPut)
        writeMode_ = mode;
}

void Graphics::SetPalette(int colour, int egaColour)
{
    if (colour < 0 || colour > 15 || egaColour < 0 || egaColour > 63)
        return;
    auto component = [egaColour](int high, int low) {
        return static_cast<uint32_t>(((egaColour >> high) & 1) * 0xAA + ((egaColour >> low) & 1) * 0x55);
    };
    fb_.Palette[static_cast<size_t>(colour)] = component(2, 5) << 16 | component(1, 4) << 8 | component(0, 3);
    fb_.ChangedAll();
}

void Graphics::ClearDevice()
{
    std::fill(fb_.Pixels.begin(), fb_.Pixels.end(), static_cast<uint8_t>(background_));
    fb_.ChangedAll();
    cpX_ = 0;
    cpY_ = 0;
}

// --- pixels and spans --------------------------------------------------------------

void Graphics::Plot(int x, int y, int colour)
{
    if (!fb_.Contains(x, y))
        return;
    uint8_t& pixel = fb_.Pixels[static_cast<size_t>(y) * fb_.Width + x];
    pixel = static_cast<uint8_t>(writeMode_ == Bgi::XorPut ? pixel ^ colour : colour);
    ++fb_.Version;
}

void Graphics::HorizontalSpan(int x1, int x2, int y, int colour)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y < 0 || y >= fb_.Height || x2 < 0 || x1 >= fb_.Width)
        return;
    x1 = std::max(x1, 0);
    x2 = std::min(x2, fb_.Width - 1);
    std::memset(&fb_.Pixels[static_cast<size_t>(y) * fb_.Width + x1], colour & 15, static_cast<size_t>(x2 - x1 + 1));
}

void Graphics::PutPixel(int x, int y, int colour)
{
    if (!fb_.Contains(x, y))
        return;
    fb_.Pixels[static_cast<size_t>(y) * fb_.Width + x] = static_cast<uint8_t>(colour & 15);
    fb_.Changed(x, y, x, y);
}

int Graphics::GetPixel(int x, int y) const
{
    return fb_.Contains(x, y) ? fb_.At(x, y) : 0;
}

// --- lines and rectangles ----------------------------------------------------------

void Graphics::PlotLine(int x1, int y1, int x2, int y2, bool pattern)
{
    const Box box = StrokeBox(x1, y1, x2, y2, lineThickness_);
    fb_.Changed(box.Left, box.Top, box.Right, box.Bottom);
    StrokeLine(x1, y1, x2, y2, lineThickness_, pattern ? linePattern_ : 0xFFFF, ScreenBox(fb_),
               [&](i64 x, i64 y) { Plot(static_cast<int>(x), static_cast<int>(y), colour_); });
}

void Graphics::Line(int x1, int y1, int x2, int y2)
{
    PlotLine(x1, y1, x2, y2, true);
}

void Graphics::LineTo(int x, int y)
{
    PlotLine(cpX_, cpY_, x, y, true);
    cpX_ = x;
    cpY_ = y;
}

// The four sides in the line style, each starting its own pattern. A pixel where two
// sides overlap (the corners, and the bands of thick sides) is drawn by the first side
// only, so an exclusive-or outline keeps its corners and erases itself when drawn again.
void Graphics::Rectangle(int x1, int y1, int x2, int y2)
{
    const i64 left = std::min(x1, x2), right = std::max(x1, x2);
    const i64 top = std::min(y1, y2), bottom = std::max(y1, y2);
    const i64 sides[4][4] = {
        {left, top, right, top},
        {left, bottom, right, bottom},
        {left, top, left, bottom},
        {right, top, right, bottom},
    };
    Box drawn[4];
    for (int s = 0; s < 4; ++s) {
        const auto& side = sides[s];
        drawn[s] = StrokeBox(side[0], side[1], side[2], side[3], lineThickness_);
        fb_.Changed(drawn[s].Left, drawn[s].Top, drawn[s].Right, drawn[s].Bottom);
        StrokeLine(side[0], side[1], side[2], side[3], lineThickness_, linePattern_, ScreenBox(fb_), [&](i64 x, i64 y) {
            for (int earlier = 0; earlier < s; ++earlier)
                if (drawn[earlier].Contains(x, y))
                    return;
            Plot(static_cast<int>(x), static_cast<int>(y), colour_);
        });
    }
}

// Filled with the fill colour (the background colour for the empty pattern), always in
// copy mode, one memset a row.
void Graphics::Bar(int x1, int y1, int x2, int y2)
{
    const int colour = fillPattern_ == Bgi::EmptyFill ? background_ : fillColour_;
    const int top = std::max(std::min(y1, y2), 0);
    const int bottom = std::min(std::max(y1, y2), fb_.Height - 1);
    for (int y = top; y <= bottom; ++y)
        HorizontalSpan(x1, x2, y, colour);
    if (top <= bottom)
        fb_.Changed(x1, top, x2, bottom);
}

// --- circles and arcs --------------------------------------------------------------
// Pixels are square on this display (every mode is shown at the same integer scale
// both ways), so circles are drawn round in pixels in every mode: the aspect ratio is
// 1:1. Circles and arcs use the line thickness but neither the line pattern nor the
// write mode, as BGI draws them.

void Graphics::Circle(int x, int y, int radius)
{
    Arc(x, y, 0, 360, radius);
}

void Graphics::Arc(int x, int y, int startAngle, int endAngle, int radius)
{
    if (radius < 0)
        return;
    const i64 spanDegrees = static_cast<i64>(endAngle) - startAngle;
    const bool full = spanDegrees >= 360;
    const double start = static_cast<double>(((static_cast<i64>(startAngle) % 360) + 360) % 360);
    const double span = static_cast<double>(((spanDegrees % 360) + 360) % 360);
    const Box screen = ScreenBox(fb_);
    auto put = [&](i64 px, i64 py) {
        if (screen.Contains(px, py)) {
            fb_.Pixels[static_cast<size_t>(py) * fb_.Width + static_cast<size_t>(px)] = static_cast<uint8_t>(colour_);
        }
    };
    const i64 reach = lineThickness_ == Bgi::ThickWidth ? 1 : 0;
    fb_.Changed(x - static_cast<i64>(radius) - reach, y - static_cast<i64>(radius) - reach,
                x + static_cast<i64>(radius) + reach, y + static_cast<i64>(radius) + reach);
    if (radius == 0) {
        put(x, y);
        return;
    }
    // Columns whose pixel is one off the screen can still show a thick stroke.
    const Box clip{screen.Left - reach, screen.Top - reach, screen.Right + reach, screen.Bottom + reach};
    WalkCircle(x, y, radius, clip, [&](i64 dx, i64 dy, bool acrossX) {
        if (!full && !OnArc(dx, dy, start, span))
            return;
        for (i64 o = -reach; o <= reach; ++o)
            put(x + dx + (acrossX ? o : 0), y + dy + (acrossX ? 0 : o));
    });
}

// --- flood fill --------------------------------------------------------------------
// Fills the 4-connected region of pixels that are not the border colour around the
// seed (diagonal steps would leak through the corners of one-pixel lines and circles).
// Scanline spans on an explicit stack, with a mask of filled pixels, so pixels that
// already have the fill colour are no obstacle and nothing recurses.
void Graphics::FloodFill(int x, int y, int border)
{
    border &= 15;
    if (!fb_.Contains(x, y) || fb_.At(x, y) == border)
        return;
    const int colour = fillPattern_ == Bgi::EmptyFill ? background_ : fillColour_;
    const int width = fb_.Width;
    const int height = fb_.Height;
    std::vector<uint8_t> filled(static_cast<size_t>(width) * height, 0);
    auto open = [&](int px, int py) {
        const size_t at = static_cast<size_t>(py) * width + px;
        return !filled[at] && fb_.Pixels[at] != border;
    };
    std::vector<std::pair<int, int>> seeds{{x, y}};
    Box touched{x, y, x, y};
    while (!seeds.empty()) {
        auto [sx, sy] = seeds.back();
        seeds.pop_back();
        if (!open(sx, sy))
            continue;
        int left = sx, right = sx;
        while (left > 0 && open(left - 1, sy))
            --left;
        while (right < width - 1 && open(right + 1, sy))
            ++right;
        std::memset(&filled[static_cast<size_t>(sy) * width + left], 1, static_cast<size_t>(right - left + 1));
        HorizontalSpan(left, right, sy, colour);
        touched = {std::min<i64>(touched.Left, left), std::min<i64>(touched.Top, sy),
                   std::max<i64>(touched.Right, right), std::max<i64>(touched.Bottom, sy)};
        for (int ny : {sy - 1, sy + 1}) {
            if (ny < 0 || ny >= height)
                continue;
            bool inRun = false;
            for (int px = left; px <= right; ++px) {
                const bool o = open(px, ny);
                if (o && !inRun)
                    seeds.emplace_back(px, ny);
                inRun = o;
            }
        }
    }
    fb_.Changed(touched.Left, touched.Top, touched.Right, touched.Bottom);
}
