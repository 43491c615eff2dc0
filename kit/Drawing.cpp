// The kit's painting helpers over the graphics layer.
#include "kit/Drawing.h"

#include "kit/ColourTable.h"
#include "kit/Globals.h"
#include "kit/Group.h"
#include "kit/View.h"
#include "platform/display/Graphics.h"
#include "platform/display/GraphicsStateGuard.h"

#include <algorithm>
#include <string_view>

namespace {
constexpr int KitFontSize = Bgi::NativeCharSize;

bool HasDescender(uint8_t c)
{
    return c == 'g' || c == 'j' || c == 'p' || c == 'q' || c == 'y';
}

// A view that is not a Group is never iconic; the cast gives null for it and the test answers
// false.
bool IsIconic(const View& view)
{
    const auto* group = dynamic_cast<const Group*>(&view);
    return group && group->SizeState == Group::SizeIconic;
}
} // namespace

int StartGraphics(int mode)
{
    Graphics& g = Gfx();
    // A mode the adapter lacks leaves its default mode running; the start still succeeds.
    const int result = g.InitGraph(mode);
    // The outcome is already held in result, so the value read here is dropped. On any result but
    // GrOk the function then returns before touching GraphicsDriver, VideoMode and ScreenRect,
    // which keep their earlier values.
    g.GraphResult();
    if (result != Bgi::GrOk)
        return result;
    GraphicsDriver = g.Driver();
    VideoMode = g.BiosVideoMode();
    ScreenRect = Rect(0, 0, g.GetMaxX(), g.GetMaxY());
    return result;
}

void StopGraphics()
{
    Gfx().CloseGraph();
}

void SelectKitFont()
{
    Gfx().SetTextStyle(Gfx().UserFontNumber("EQUI"), Bgi::HorizDir, KitFontSize);
}

void DrawText(int x, int y, std::string_view text, int colour)
{
    Graphics& g = Gfx();
    g.SetColor(colour);
    g.OutTextXY(x, y - 2, text);
}

void DrawTextHot(int x, int y, std::string_view text, int colour, int hot)
{
    DrawText(x, y, text, colour);
    // The text is already painted, so a position of 0 or one past the end only loses the
    // underline.
    if (hot <= 0 || hot > static_cast<int>(text.size()))
        return;
    const uint8_t letter = static_cast<uint8_t>(text[hot - 1]);
    const int underline = HasDescender(letter) ? y + 14 : y + 12;
    // Seven pixels of the letter's 8-pixel cell, leaving a gap before the next one: with x = 100
    // and hot = 2 the line runs from 108 to 114.
    Gfx().Line(x + CharWidth * hot - 8, underline, x + CharWidth * hot - 2, underline);
}

void DrawTextOnBar(int x, int y, std::string_view text, int colour, int background)
{
    Graphics& g = Gfx();
    // The fill style stays changed after the call. DrawFrame fills with whatever style is current,
    // so set the fill again before calling it.
    g.SetFillStyle(Bgi::SolidFill, background);
    g.Bar(x, y, x + CharWidth * static_cast<int>(text.size()), y + LineHeight);
    DrawText(x, y, text, colour);
}

void DrawScaledText(int x, int y, int xmul, int ymul, std::string_view text, int colour)
{
    Graphics& g = Gfx();
    // A factor below 1 becomes 1, so the text is drawn at least once and the character size never
    // drops to zero.
    xmul = std::max(xmul, 1);
    ymul = std::max(ymul, 1);
    g.SetUserCharSize(xmul * 10, 10, ymul * 10, 10);
    // One pass for each pixel of thickness: xmul = 3 and ymul = 2 give six drawings, shifted 0 to
    // 2 across and 0 to 1 down.
    for (int i = 0; i < xmul; ++i)
        for (int j = 0; j < ymul; ++j)
            DrawText(x + i, y + j, text, colour);
    g.SetUserCharSize(1, 1, 1, 1);
}

void DrawTextAt(const View& view, int dx, int dy, std::string_view text, int colour)
{
    PointerGuard guard;
    DrawText(view.Bounds.AX + dx, view.Bounds.AY + dy, text, colour);
}

void DrawTextAtOnBar(const View& view, int dx, int dy, std::string_view text, int colour)
{
    if (IsIconic(view))
        return; // an iconic window shows no client area to write into
    PointerGuard guard;
    DrawTextOnBar(view.Bounds.AX + dx, view.Bounds.AY + dy, text, colour, view.GetColor(ColourRole::Background));
}

// The right and bottom edges are drawn last and overwrite the shared corners, so the top right and
// bottom left pixels take the second colour. Only the top left keeps the first.
void DrawBevel(const View& view, const Rect& r, bool raised)
{
    PointerGuard guard;
    Graphics& g = Gfx();
    const int light = view.GetColor(ColourRole::LightEdge);
    const int dark = view.GetColor(ColourRole::DarkEdge);
    g.SetColor(raised ? light : dark);
    g.Line(r.AX, r.AY, r.BX, r.AY);
    g.Line(r.AX, r.AY, r.AX, r.BY);
    g.SetColor(raised ? dark : light);
    g.Line(r.BX, r.AY, r.BX, r.BY);
    g.Line(r.AX, r.BY, r.BX, r.BY);
}

void DrawFrame(const View& view)
{
    DrawFrame(view, view.Bounds);
}

void DrawFrame(const View& view, const Rect& rect)
{
    PointerGuard guard;
    // DrawBevel changes the line colour but not the fill style, so the bar below still gets the
    // fill the caller set.
    if (view.HasState(View::Bevelled) && (view.DrawMask & View::DmBevel))
        DrawBevel(view, rect.Grown(1, 1), view.HasState(View::Raised));
    if (view.DrawMask & View::DmBody)
        Gfx().Bar(rect.AX, rect.AY, rect.BX, rect.BY);
}

void DrawFlatFrame(const View& view)
{
    PointerGuard guard;
    Graphics& g = Gfx();
    const GraphicsStateGuard paint;
    g.SetFillStyle(Bgi::SolidFill, view.GetColor(ColourRole::Background));
    if (view.DrawMask & View::DmBody)
        g.Bar(view.Bounds.AX, view.Bounds.AY, view.Bounds.BX, view.Bounds.BY);
    if (view.DrawMask & View::DmBevel) {
        g.SetColor(view.GetColor(ColourRole::Text));
        // Bounds of (10, 10)-(50, 30) get a rectangle at (9, 9)-(51, 31), so the outline lies
        // outside the area the view reports as its own.
        g.Rectangle(view.Bounds.AX - 1, view.Bounds.AY - 1, view.Bounds.BX + 1, view.Bounds.BY + 1);
    }
}

void SetMousePointer(PointerShape shape)
{
    Events().SetPointerShape(shape);
}

// Reads ScreenRect, so it must run after StartGraphics has set it. With a ScreenRect of (0,
// 0)-(639, 479) the pointer ranges over 0-633 and 0-471 and starts at (319, 239).
void SetupMouse()
{
    EventDriver& events = Events();
    events.SetMickeys(MouseDivisor, 2 * MouseDivisor);
    events.SetRangeX(0, ScreenRect.BX - 6);
    events.SetRangeY(0, ScreenRect.BY - 8);
    events.SetPointerPosition(ScreenRect.BX / 2, ScreenRect.BY / 2);
    SetMousePointer(PointerShape::Arrow);
}

// Works in one pass, building the cleaned text beside the original. For "O~K~" the first tilde
// finds one character already copied and sets hot to 2; the last has nothing after it and is just
// dropped, leaving "OK".
uint8_t StripHotMark(std::string& text)
{
    std::string clean;
    clean.reserve(text.size());
    uint8_t hot = 0;
    bool marked = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '~') {
            // Only the first tilde followed by another character marks a letter. In "~~A" the
            // first is skipped and the second gives position 1.
            if (!marked && i + 1 < text.size() && text[i + 1] != '~') {
                marked = true;
                // The position must fit a byte, so a mark beyond the 255th character is reported
                // as 255.
                hot = static_cast<uint8_t>(std::min<size_t>(clean.size() + 1, 255));
            }
            continue;
        }
        clean.push_back(text[i]);
    }
    text = std::move(clean);
    return hot;
}

uint8_t HotLetter(std::string_view text, uint8_t hot)
{
    if (hot == 0 || hot > text.size())
        return 0;
    return static_cast<uint8_t>(text[hot - 1]);
}

// Changes only a to z; accented letters of the code page come back as they are.
uint8_t UpperCase(uint8_t c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

bool KeyMatchesHot(uint16_t keyCode, uint8_t hotLetter)
{
    if (hotLetter == 0)
        return false;
    const uint8_t character = static_cast<uint8_t>(keyCode & 0xFF);
    // Extended keys such as KbF1 (0x3B00) have a zero character byte and can match only through
    // the Alt code below.
    if (character != 0 && UpperCase(character) == UpperCase(hotLetter))
        return true;
    const uint16_t alt = EventDriver::AltCode(static_cast<char>(hotLetter));
    // A zero Alt code counts as none; without this test a key code of 0 would match such a letter.
    return alt != 0 && keyCode == alt;
}
