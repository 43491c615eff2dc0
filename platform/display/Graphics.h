// A BGI-like graphics layer over the framebuffer: the operations the kit draws
// with, pixel exact and deterministic. Every operation clips against the screen
// (and the view port, which stays the whole screen): any coordinates are harmless.
#pragma once

#include "platform/display/BitmapFont.h"
#include "platform/display/Framebuffer.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Bgi {
// Results of InitGraph / GraphResult.
inline constexpr int GrOk = 0;
inline constexpr int GrNotDetected = -2;
inline constexpr int GrInvalidMode = -10;

// Drivers as the BGI numbers them.
inline constexpr int Detect = 0;
inline constexpr int Ega = 3;
inline constexpr int Vga = 9;

// Line styles and widths.
inline constexpr int SolidLn = 0;
inline constexpr int DottedLn = 1;
inline constexpr int UserBitLn = 4;
inline constexpr int NormWidth = 1;
inline constexpr int ThickWidth = 3;

// Fill patterns (only solid and empty are drawn as such; others draw solid).
inline constexpr int EmptyFill = 0;
inline constexpr int SolidFill = 1;

// Write modes for lines and put image operations.
inline constexpr int CopyPut = 0;
inline constexpr int XorPut = 1;
inline constexpr int OrPut = 2;
inline constexpr int AndPut = 3;
inline constexpr int NotPut = 4;

// Text: fonts, direction, and the size at which a font is drawn 1:1.
inline constexpr int DefaultFont = 0;
inline constexpr int HorizDir = 0;
inline constexpr int UserCharSize = 0;
inline constexpr int NativeCharSize = 4;
} // namespace Bgi

// The emulated display adapter: VGA by default, EGA with VEL52_ADAPTER=EGA, none with
// VEL52_ADAPTER=none (start-up then fails as on a PC without graphics).
struct GraphicsMode {
    int Width;
    int Height;
    uint8_t BiosVideoMode;
};

class Graphics {
public:
    Graphics();

    // --- start-up ----------------------------------------------------------------
    // Detects the adapter (from VEL52_ADAPTER), switches to its default mode, or to
    // `mode` when that is not -1. Returns Bgi::GrOk or a negative BGI error.
    int InitGraph(int mode = -1);
    void CloseGraph();
    bool Active() const { return active_; }
    int GraphResult(); // last result, then reset to GrOk
    int Driver() const { return driver_; }
    int GetGraphMode() const { return mode_; }
    int GetMaxMode() const;
    void SetGraphMode(int mode);
    uint8_t BiosVideoMode() const;
    int GetMaxX() const { return fb_.Width - 1; }
    int GetMaxY() const { return fb_.Height - 1; }
    void ClearDevice();

    // --- state ---------------------------------------------------------------------
    void SetColor(int colour);
    int GetColor() const { return colour_; }
    void SetBkColor(int colour) { background_ = colour & 15; }
    void SetLineStyle(int style, uint16_t pattern, int thickness);
    void SetFillStyle(int pattern, int colour);
    void SetWriteMode(int mode); // Bgi::CopyPut or Bgi::XorPut, for lines
    // Colour number 0-15 shows EGA colour 0-63 (bits rgbRGB: upper case two thirds,
    // lower case one third of the component) from now on, on the whole screen; a
    // mode switch brings the standard colours back. Other numbers are ignored.
    void SetPalette(int colour, int egaColour);
    void MoveTo(int x, int y)
    {
        cpX_ = x;
        cpY_ = y;
    }
    int GetX() const { return cpX_; }
    int GetY() const { return cpY_; }

    // --- drawing -------------------------------------------------------------------
    void PutPixel(int x, int y, int colour);
    int GetPixel(int x, int y) const; // 0 outside the screen
    void Line(int x1, int y1, int x2, int y2);
    void LineTo(int x, int y);
    void Rectangle(int x1, int y1, int x2, int y2); // outline in the line style
    void Bar(int x1, int y1, int x2, int y2);       // filled, corners inclusive, no outline
    void Circle(int x, int y, int radius);
    // Angles in degrees, counter-clockwise from 3 o'clock (east) as BGI counts them.
    void Arc(int x, int y, int startAngle, int endAngle, int radius);
    void FloodFill(int x, int y, int border); // fills with the fill colour up to `border`

    // --- images (BGI planar layout: width-1, height-1, per row 4 plane rows, bit 3 first)
    static unsigned ImageSize(int x1, int y1, int x2, int y2); // 6 + 4*((w+7)/8)*h
    void GetImage(int x1, int y1, int x2, int y2, std::span<uint8_t> image) const;
    void PutImage(int x, int y, std::span<const uint8_t> image, int op);

    // --- text ------------------------------------------------------------------------
    // Installs the bitmap font under a user font name ("EQUI"); returns its font number.
    int InstallUserFont(const std::string& name, const BitmapFont& font);
    // The number InstallUserFont gave the font of that name (any case); -1 when none.
    int UserFontNumber(const std::string& name) const;
    void SetTextStyle(int font, int direction, int charSize);
    void SetUserCharSize(int multX, int divX, int multY, int divY); // whole multiples, at least 1
    // Draws text with its top-left at (x, y + 2 * scaleY): the font's cells sit two
    // pixels below the text position, where the stroked fonts have their top line.
    void OutTextXY(int x, int y, std::string_view text);
    void OutText(std::string_view text); // at the current position, which moves right
    int TextWidth(std::string_view text) const;
    int TextHeight(std::string_view text) const;

    // --- access for presenters and tests ---------------------------------------------
    const Framebuffer& Screen() const { return fb_; }
    Framebuffer& Screen() { return fb_; }
    static const std::vector<GraphicsMode>& AdapterModes(int driver);
    // Called by InitGraph and SetGraphMode once the framebuffer has its new size; the
    // display layer opens or resizes its window here. False makes InitGraph fail
    // with GrNotDetected (a window that cannot be opened is hardware we cannot use).
    using ModeHook = std::function<bool(int width, int height)>;
    void SetModeHook(ModeHook hook) { modeHook_ = std::move(hook); }

private:
    void Plot(int x, int y, int colour); // clipped, honours the write mode
    void PlotLine(int x1, int y1, int x2, int y2, bool pattern);
    void HorizontalSpan(int x1, int x2, int y, int colour); // clipped fill

    Framebuffer fb_;
    ModeHook modeHook_;
    bool active_ = false;
    int result_ = Bgi::GrOk;
    int driver_ = Bgi::Vga;
    int mode_ = 2;
    int colour_ = 15;
    int background_ = 0;
    int lineStyle_ = Bgi::SolidLn;
    uint16_t linePattern_ = 0xFFFF;
    int lineThickness_ = Bgi::NormWidth;
    int fillPattern_ = Bgi::SolidFill;
    int fillColour_ = 15;
    int writeMode_ = Bgi::CopyPut;
    int cpX_ = 0;
    int cpY_ = 0;
    std::vector<std::pair<std::string, BitmapFont>> fonts_; // index + 1 = user font number
    int textFont_ = Bgi::DefaultFont;
    int charSize_ = 1;
    int scaleX_ = 1;
    int scaleY_ = 1;
};

// The program's one graphics context (what the BGI library is on a PC).
Graphics& Gfx();
