// The framebuffer converted into an SDL window surface, rectangle by rectangle.
#include "platform/display/WindowSurface.h"

#include "platform/display/PointerShapes.h"

#include <algorithm>
#include <cstring>

// Shows a framebuffer on an SDL surface by turning colour numbers into squares of surface pixels.
// Layout comes first: it keeps the surface pointer, which must stay valid until the next Layout,
// and fixes the scale, the offsets and the visible part that the other methods use. MapColours
// must then fill the colour table that Convert and DrawPointer read. DrawPointer follows Convert,
// because converting an area overwrites a pointer drawn there. WindowRects applies the same
// clipping and scaling, so its result matches the surface pixels that Convert wrote.
void WindowSurface::Layout(SDL_Surface* surface, int width, int height, int wantedScale, Fit fit)
{
    surface_ = surface;
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    // The tighter direction decides: 640 x 350 on 1920 x 1080 gives min(3, 3) = 3. A surface
    // smaller than the picture would give 0, so 1 is the floor.
    const int largest = std::max(1, std::min(surface->w / width_, surface->h / height_));
    scale_ = fit == Fit::Largest ? largest : std::clamp(wantedScale, 1, largest);
    // At scale 3 the example fills 1920 x 1050, leaving offsets 0 and 15. A picture larger than
    // the surface would get a negative offset, so it starts at 0 and is cut off on the right and
    // below.
    offsetX_ = std::max(0, (surface->w - width_ * scale_) / 2);
    offsetY_ = std::max(0, (surface->h - height_ * scale_) / 2);
    visibleWidth_ = std::min(width_, (surface->w - offsetX_) / scale_);
    visibleHeight_ = std::min(height_, (surface->h - offsetY_) / scale_);
    // Colour values mapped for another pixel format are useless here, so the next MapColours must
    // run even with an unchanged palette.
    if (surface->format->format != mappedFormat_)
        mapped_ = false;
}

bool WindowSurface::MapColours(const std::array<uint32_t, 16>& palette)
{
    if (!surface_ || (mapped_ && palette == palette_))
        return false;
    // Palette entries hold red, green and blue from bit 16 down: 0xAA5500 passes 0xAA, 0x55 and
    // 0x00.
    for (size_t i = 0; i < palette.size(); ++i)
        colours_[i] = SDL_MapRGB(surface_->format, static_cast<uint8_t>(palette[i] >> 16),
                                 static_cast<uint8_t>(palette[i] >> 8), static_cast<uint8_t>(palette[i]));
    palette_ = palette;
    mappedFormat_ = surface_->format->format;
    mapped_ = true;
    // True means the colour values were rebuilt, so pixels converted earlier may still show the
    // old ones.
    return true;
}

void WindowSurface::Clear()
{
    if (surface_)
        SDL_FillRect(surface_, nullptr, SDL_MapRGB(surface_->format, 0, 0, 0));
}

void WindowSurface::Convert(const Framebuffer& screen, const std::vector<PixelRect>& rects)
{
    // A framebuffer of another size than the one laid out would not match the offsets and the
    // visible area, so nothing is drawn until Layout has run for it.
    if (!surface_ || screen.Width != width_ || screen.Height != height_)
        return;
    for (const PixelRect& wanted : rects) {
        // The row loops do no bounds checks of their own; this clipping keeps them inside both the
        // framebuffer and the surface.
        const PixelRect rect = wanted.Clipped(Visible());
        if (rect.Empty())
            continue;
        switch (surface_->format->BytesPerPixel) {
        case 1: ConvertRect<1>(screen, rect); break;
        case 2: ConvertRect<2>(screen, rect); break;
        case 3: ConvertRect<3>(screen, rect); break;
        default: ConvertRect<4>(screen, rect); break;
        }
    }
}

// Each framebuffer row becomes one scaled surface row, copied into the scale's
// other rows: the palette lookup runs once per framebuffer pixel. The fixed pixel
// size lets the compiler turn every copy into a plain store.
template <int Bytes>
void WindowSurface::ConvertRect(const Framebuffer& screen, const PixelRect& rect)
{
    const size_t rowBytes = static_cast<size_t>(rect.Right - rect.Left) * scale_ * Bytes;
    auto* base = static_cast<uint8_t*>(surface_->pixels);
    for (int y = rect.Top; y < rect.Bottom; ++y) {
        const uint8_t* source = &screen.Pixels[static_cast<size_t>(y) * screen.Width + rect.Left];
        // Rows are found through the pitch, since a surface row may be longer than its visible
        // pixels.
        uint8_t* first = base + static_cast<size_t>(offsetY_ + y * scale_) * surface_->pitch +
                         static_cast<size_t>(offsetX_ + rect.Left * scale_) * Bytes;
        uint8_t* out = first;
        for (int x = rect.Left; x < rect.Right; ++x) {
            const uint32_t value = colours_[*source++ & 15];
            for (int copy = 0; copy < scale_; ++copy, out += Bytes)
                std::memcpy(out, &value, Bytes);
        }
        // Starts at 1 because the row at 0 is the one just built; at scale 1 nothing is left to
        // copy.
        for (int copy = 1; copy < scale_; ++copy)
            std::memcpy(first + static_cast<size_t>(copy) * surface_->pitch, first, rowBytes);
    }
}

PixelRect WindowSurface::PointerBox(PointerShape shape, int x, int y)
{
    const PointerImage& image = PointerShapes::Image(shape);
    return {x - image.HotX, y - image.HotY, x - image.HotX + 16, y - image.HotY + 16};
}

// Over the converted picture only: the framebuffer never holds the pointer. Its
// colours come from the framebuffer under it, so drawing it again over an unchanged
// part of the picture changes nothing there.
void WindowSurface::DrawPointer(const Framebuffer& screen, PointerShape shape, int x, int y)
{
    if (!surface_ || screen.Width != width_ || screen.Height != height_)
        return;
    const PointerImage& image = PointerShapes::Image(shape);
    const PixelRect whole = PointerBox(shape, x, y);
    const PixelRect box = whole.Clipped(Visible());
    for (int py = box.Top; py < box.Bottom; ++py)
        for (int px = box.Left; px < box.Right; ++px) {
            // The image position counts from the unclipped box. With Left = -3, screen column 0
            // takes image column 3, so a pointer at the edge is cut off and not shifted.
            const int colour = PointerShapes::Colour(image, px - whole.Left, py - whole.Top, screen.At(px, py));
            // A negative colour leaves the converted pixel as it is.
            if (colour >= 0)
                FillSquare(px, py, colours_[static_cast<size_t>(colour)]);
        }
}

void WindowSurface::FillSquare(int x, int y, uint32_t value)
{
    const int bytes = surface_->format->BytesPerPixel;
    auto* row = static_cast<uint8_t*>(surface_->pixels) + static_cast<size_t>(offsetY_ + y * scale_) * surface_->pitch +
                static_cast<size_t>(offsetX_ + x * scale_) * bytes;
    for (int dy = 0; dy < scale_; ++dy, row += surface_->pitch)
        for (int dx = 0; dx < scale_; ++dx)
            std::memcpy(row + static_cast<size_t>(dx) * bytes, &value, static_cast<size_t>(bytes));
}

std::vector<SDL_Rect> WindowSurface::WindowRects(const std::vector<PixelRect>& rects) const
{
    std::vector<SDL_Rect> out;
    out.reserve(rects.size());
    for (const PixelRect& wanted : rects) {
        const PixelRect rect = wanted.Clipped(Visible());
        if (!rect.Empty())
            out.push_back({offsetX_ + rect.Left * scale_, offsetY_ + rect.Top * scale_,
                           (rect.Right - rect.Left) * scale_, (rect.Bottom - rect.Top) * scale_});
    }
    return out;
}

void WindowSurface::ToFramebuffer(int& x, int& y) const
{
    if (!surface_)
        return; // nothing shown yet: the window is the picture at scale 1
    // Positions on the borders land on the nearest edge pixel. With scale 3 and offset 15, y = 20
    // gives 5 / 3 = 1, while y = 10 gives -1 and is clamped to 0.
    x = std::clamp((x - offsetX_) / scale_, 0, width_ - 1);
    y = std::clamp((y - offsetY_) / scale_, 0, height_ - 1);
}

void WindowSurface::ToWindow(int& x, int& y) const
{
    // Half a square is added so that ToFramebuffer leads back to the same pixel: y = 1 at scale 3
    // and offset 15 becomes 19, and (19 - 15) / 3 is 1 again.
    x = offsetX_ + x * scale_ + scale_ / 2;
    y = offsetY_ + y * scale_ + scale_ / 2;
}
