// Text output of the graphics layer with bitmap fonts of 8 x 14 cells (the kit font).
//
// Font numbers: InstallUserFont numbers the installed fonts from 1 in the order of
// installation. The BGI default font and the stroked fonts have no form of their own
// here; text asked of them is drawn in the first installed font.
// Sizes: charSize 0 takes the user character size (SetUserCharSize, which also
// switches to it, as BGI does). For the default font, charSize n is n times the cell;
// for the other fonts charSize 4 is 1:1 and the BGI stroked-font factors of sizes
// 1-10 (3/5, 2/3, 3/4, 1, 4/3, 5/3, 2, 5/2, 3, 4) are taken as whole multiples,
// rounded down, at least 1.
// Text is transparent (only a glyph's set pixels are drawn), always in copy mode, and
// always horizontal.
#include "platform/TextCase.h"
#include "platform/display/Graphics.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace {

using i64 = int64_t;

constexpr int GrFontNotFound = -8;

int WholeMultiple(int mult, int div)
{
    if (mult <= 0 || div <= 0)
        return 1;
    return std::max(1, mult / div);
}

// The pixel size of one font pixel, across and down, for a text style.
std::pair<int, int> TextScale(int font, int charSize, int userX, int userY)
{
    struct Factor {
        int Mult, Div;
    };
    static constexpr Factor Stroked[11] = {{1, 1}, {3, 5}, {2, 3}, {3, 4}, {1, 1}, {4, 3},
                                           {5, 3}, {2, 1}, {5, 2}, {3, 1}, {4, 1}};
    if (charSize == Bgi::UserCharSize)
        return {userX, userY};
    if (font == Bgi::DefaultFont)
        return {charSize, charSize};
    const int s = WholeMultiple(Stroked[charSize].Mult, Stroked[charSize].Div);
    return {s, s};
}

} // namespace

int Graphics::InstallUserFont(const std::string& name, const BitmapFont& font)
{
    for (size_t i = 0; i < fonts_.size(); ++i) {
        if (SameIgnoringCase(fonts_[i].first, name)) {
            fonts_[i].second = font;
            return static_cast<int>(i) + 1;
        }
    }
    fonts_.emplace_back(name, font);
    return static_cast<int>(fonts_.size());
}

int Graphics::UserFontNumber(const std::string& name) const
{
    for (size_t i = 0; i < fonts_.size(); ++i)
        if (SameIgnoringCase(fonts_[i].first, name))
            return static_cast<int>(i) + 1;
    return -1;
}

void Graphics::SetTextStyle(int font, int direction, int charSize)
{
    (void)direction; // text is always horizontal
    textFont_ = font;
    charSize_ = charSize < 0 ? 1 : std::min(charSize, 10);
}

void Graphics::SetUserCharSize(int multX, int divX, int multY, int divY)
{
    scaleX_ = WholeMultiple(multX, divX);
    scaleY_ = WholeMultiple(multY, divY);
    charSize_ = Bgi::UserCharSize;
}

void Graphics::OutTextXY(int x, int y, std::string_view text)
{
    const BitmapFont* font = nullptr;
    if (textFont_ >= 1 && textFont_ <= static_cast<int>(fonts_.size()))
        font = &fonts_[textFont_ - 1].second;
    else if (!fonts_.empty())
        font = &fonts_.front().second;
    if (!font) {
        result_ = GrFontNotFound;
        return;
    }
    const auto [sx, sy] = TextScale(textFont_, charSize_, scaleX_, scaleY_);
    const i64 cellWidth = static_cast<i64>(BitmapFont::Width) * sx;
    const i64 top = static_cast<i64>(y) + 2 * static_cast<i64>(sy);
    if (top >= fb_.Height || top + static_cast<i64>(BitmapFont::Height) * sy <= 0)
        return;
    // The first character whose cell reaches the screen.
    size_t first = 0;
    if (x < 0)
        first = static_cast<size_t>((-static_cast<i64>(x)) / cellWidth);
    bool drawn = false;
    size_t end = first; // after the last character that reaches the screen
    for (size_t i = first; i < text.size(); ++i) {
        const i64 cellX = x + static_cast<i64>(i) * cellWidth;
        if (cellX >= fb_.Width)
            break;
        end = i + 1;
        const auto glyph = font->Glyph(static_cast<uint8_t>(text[i]));
        for (int row = 0; row < BitmapFont::Height; ++row) {
            const uint8_t bits = glyph[row];
            const i64 py = top + static_cast<i64>(row) * sy;
            if (bits == 0 || py + sy <= 0 || py >= fb_.Height)
                continue;
            for (int col = 0; col < BitmapFont::Width; ++col) {
                if (!((bits >> (7 - col)) & 1))
                    continue;
                const i64 px = cellX + static_cast<i64>(col) * sx;
                if (px + sx <= 0 || px >= fb_.Width)
                    continue;
                const int x1 = static_cast<int>(std::max<i64>(px, 0));
                const int x2 = static_cast<int>(std::min<i64>(px + sx - 1, fb_.Width - 1));
                const int y1 = static_cast<int>(std::max<i64>(py, 0));
                const int y2 = static_cast<int>(std::min<i64>(py + sy - 1, fb_.Height - 1));
                for (int yy = y1; yy <= y2; ++yy)
                    std::fill_n(&fb_.Pixels[static_cast<size_t>(yy) * fb_.Width + x1], x2 - x1 + 1,
                                static_cast<uint8_t>(colour_));
                drawn = true;
            }
        }
    }
    if (drawn)
        fb_.Changed(x + static_cast<i64>(first) * cellWidth, top, x + static_cast<i64>(end) * cellWidth - 1,
                    top + static_cast<i64>(BitmapFont::Height) * sy - 1);
}

void Graphics::OutText(std::string_view text)
{
    OutTextXY(cpX_, cpY_, text);
    cpX_ = static_cast<int>(std::clamp<i64>(static_cast<i64>(cpX_) + TextWidth(text), INT_MIN, INT_MAX));
}

int Graphics::TextWidth(std::string_view text) const
{
    const auto [sx, sy] = TextScale(textFont_, charSize_, scaleX_, scaleY_);
    (void)sy;
    const __int128 width = static_cast<__int128>(text.size()) * BitmapFont::Width * sx;
    return width > INT_MAX ? INT_MAX : static_cast<int>(width);
}

int Graphics::TextHeight(std::string_view text) const
{
    (void)text;
    const auto [sx, sy] = TextScale(textFont_, charSize_, scaleX_, scaleY_);
    (void)sx;
    return BitmapFont::Height * sy;
}
