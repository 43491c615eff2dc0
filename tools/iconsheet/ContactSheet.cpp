// Lays out and paints the icon contact sheet into a framebuffer.
#include "tools/iconsheet/ContactSheet.h"

#include <algorithm>
#include <string>

namespace {

// The colours each scheme gives the views around an icon (colour tables 1008 and
// 1024): the application's background behind the toolbar, the button face, and
// the bevel's light and dark edges.
struct SchemeColours {
    uint8_t Background;
    uint8_t Face;
    uint8_t BevelLight;
    uint8_t BevelDark;
};
constexpr SchemeColours Colours[IconFile::Schemes] = {
    {0x0, 0xF, 0x0, 0x0}, // monochrome
    {0x8, 0x7, 0xF, 0x0}, // grey
    {0x1, 0x7, 0xF, 0x0}, // colour
};
constexpr const char* BandTitles[IconFile::Schemes] = {
    "mono  (MONO): button face F, colours 0 and F",
    "grey  (GRAY): button face 7, colours 0, 7, 8 and F",
    "colour  (COLOR): button face 7, all 16 colours",
};

// Sheet geometry, in pixels.
constexpr int Margin = 12;
constexpr int TitleHeight = 26;
constexpr int BandHeaderHeight = 22;
constexpr int ToolbarHeight = 44;
constexpr int ButtonStep = 34; // the toolbar's spacing
constexpr int Zoom = 3;
constexpr int CellWidth = 150;
constexpr int CellHeight = IconFile::Size * Zoom + 26;
constexpr int CellsPerRow = 7;
constexpr int GridRows = 2;
constexpr int BandHeight = BandHeaderHeight + ToolbarHeight + GridRows * CellHeight + 6;
constexpr int SheetWidth = 2 * Margin + CellsPerRow * CellWidth;
constexpr int SheetHeight = TitleHeight + IconFile::Schemes * (BandHeight + Margin) + Margin;

void Fill(Framebuffer& fb, int x1, int y1, int x2, int y2, uint8_t colour)
{
    for (int y = std::max(y1, 0); y <= std::min(y2, fb.Height - 1); ++y)
        for (int x = std::max(x1, 0); x <= std::min(x2, fb.Width - 1); ++x)
            fb.Pixels[static_cast<size_t>(y) * fb.Width + x] = colour;
}

// A raised bevel: one-pixel lines exactly on the rectangle's edges, as the kit draws it.
void Bevel(Framebuffer& fb, int x1, int y1, int x2, int y2, const SchemeColours& c)
{
    Fill(fb, x1, y1, x2, y1, c.BevelLight);
    Fill(fb, x1, y1, x1, y2, c.BevelLight);
    Fill(fb, x1, y2, x2, y2, c.BevelDark);
    Fill(fb, x2, y1, x2, y2, c.BevelDark);
}

} // namespace

ContactSheet::ContactSheet(const std::vector<IconFile>& icons, std::optional<BitmapFont> font)
    : icons_(icons), font_(std::move(font))
{
}

const std::vector<std::string_view>& ContactSheet::ToolbarOrder()
{
    static const std::vector<std::string_view> order = {"icFLAG2",   "icOPEN_BIN", "icSAVE_BIN", "ic3D_7400",
                                                        "icCOM",     "icFILL_BUF", "icSHOW_BUF", "icEDIT_BUF",
                                                        "ic7400_OP", "icCONFIG",   "icHELP"};
    return order;
}

const IconFile* ContactSheet::Find(std::string_view key) const
{
    for (const IconFile& icon : icons_)
        if (icon.Key() == key)
            return &icon;
    return nullptr;
}

Framebuffer ContactSheet::Render() const
{
    Framebuffer fb;
    fb.Resize(SheetWidth, SheetHeight);
    Fill(fb, 0, 0, SheetWidth - 1, SheetHeight - 1, 0x7);
    DrawText(fb, Margin, 6, "VEL52 toolbar and animation icons: 1x in the button bevel, and 3x", 0x0);
    for (int scheme = 0; scheme < IconFile::Schemes; ++scheme)
        DrawBand(fb, scheme, TitleHeight + scheme * (BandHeight + Margin));
    return fb;
}

void ContactSheet::DrawBand(Framebuffer& fb, int scheme, int top) const
{
    const SchemeColours& c = Colours[scheme];
    Fill(fb, Margin / 2, top, SheetWidth - Margin / 2 - 1, top + BandHeight - 1, c.Background);
    DrawText(fb, Margin, top + 4, BandTitles[scheme], 0xF);

    // The toolbar as the program builds it: 32 x 32 pictures 34 pixels apart.
    const int toolbarY = top + BandHeaderHeight + 6;
    const auto& order = ToolbarOrder();
    for (size_t i = 0; i < order.size(); ++i)
        DrawButton(fb, scheme, Find(order[i]), Margin + 4 + static_cast<int>(i) * ButtonStep, toolbarY);
    // The about box animates the three flag frames; show them side by side.
    const int flagsX = Margin + 4 + static_cast<int>(order.size()) * ButtonStep + 3 * ButtonStep;
    DrawText(fb, flagsX - 2 * ButtonStep - 8, toolbarY + 9, "flags:", 0xF);
    int f = 0;
    for (const char* key : {"icFLAG1", "icFLAG2", "icFLAG3"})
        DrawButton(fb, scheme, Find(key), flagsX + (f++) * ButtonStep, toolbarY);

    const int gridY = top + BandHeaderHeight + ToolbarHeight;
    for (size_t i = 0; i < icons_.size(); ++i) {
        const int cellX = Margin + static_cast<int>(i % CellsPerRow) * CellWidth;
        const int cellY = gridY + static_cast<int>(i / CellsPerRow) * CellHeight;
        if (cellY + CellHeight > top + BandHeight)
            break; // more icons than the sheet has room for
        DrawButton(fb, scheme, &icons_[i], cellX + 4, cellY + 4);
        DrawEnlarged(fb, scheme, icons_[i], cellX + 44, cellY);
        const std::string& key = icons_[i].Key();
        const int textX = cellX + 44 + (IconFile::Size * Zoom - static_cast<int>(key.size()) * BitmapFont::Width) / 2;
        DrawText(fb, textX, cellY + IconFile::Size * Zoom + 4, key, 0xF);
    }
}

// One toolbar button: the picture from its top-left corner, the bevel one pixel
// outside it. A missing icon shows the plain face, as a disabled button does.
void ContactSheet::DrawButton(Framebuffer& fb, int scheme, const IconFile* icon, int x, int y) const
{
    const SchemeColours& c = Colours[scheme];
    const int n = IconFile::Size;
    if (icon) {
        for (int py = 0; py < n; ++py)
            for (int px = 0; px < n; ++px)
                Fill(fb, x + px, y + py, x + px, y + py, icon->Pixel(scheme, px, py));
    } else {
        Fill(fb, x, y, x + n - 1, y + n - 1, c.Face);
    }
    Bevel(fb, x - 1, y - 1, x + n, y + n, c);
}

void ContactSheet::DrawEnlarged(Framebuffer& fb, int scheme, const IconFile& icon, int x, int y) const
{
    const int n = IconFile::Size;
    for (int py = 0; py < n; ++py)
        for (int px = 0; px < n; ++px)
            Fill(fb, x + px * Zoom, y + py * Zoom, x + px * Zoom + Zoom - 1, y + py * Zoom + Zoom - 1,
                 icon.Pixel(scheme, px, py));
    Bevel(fb, x - 1, y - 1, x + n * Zoom, y + n * Zoom, Colours[scheme]);
}

void ContactSheet::DrawText(Framebuffer& fb, int x, int y, std::string_view text, uint8_t colour) const
{
    if (!font_)
        return;
    for (unsigned char ch : text) {
        auto glyph = font_->Glyph(ch);
        for (int row = 0; row < BitmapFont::Height; ++row)
            for (int col = 0; col < BitmapFont::Width; ++col)
                if (glyph[row] & (0x80 >> col))
                    Fill(fb, x + col, y + row, x + col, y + row, colour);
        x += BitmapFont::Width;
    }
}
