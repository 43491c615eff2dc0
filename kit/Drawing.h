// How the kit paints: graphics start and stop, the kit font, text on the 8-pixel
// character grid (14-pixel lines), hot letters, bevels and frames, and the mouse
// pointer set-up. Text is bytes in the Kamenický code page.
#pragma once

#include "kit/Forward.h"
#include "kit/Rect.h"
#include "platform/display/EventDriver.h"

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int CharWidth = 8;
inline constexpr int LineHeight = 14;

// Starts graphics (driver detection, then `mode` unless it is -1; a mode the adapter
// does not have leaves the default one), remembers the driver and the BIOS video
// mode and sets ScreenRect. Returns the BGI initialisation result.
int StartGraphics(int mode);
void StopGraphics();
// Text style: the user font "EQUI", horizontal, size 4 (1:1).
void SelectKitFont();

// Text at (x, y): the glyph cells start 2 pixels lower, where the stroked fonts had
// their top line, so the graphics position is (x, y - 2).
void DrawText(int x, int y, std::string_view text, int colour);
// DrawText, and the hot letter (1-based, 0 none) underlined at y + 12, or y + 14
// under the letters with descenders (g j p q y).
void DrawTextHot(int x, int y, std::string_view text, int colour, int hot);
// A solid bar (x, y)-(x + 8 * length, y + 14) in `background`, then DrawText.
void DrawTextOnBar(int x, int y, std::string_view text, int colour, int background);
// Strokes thickened by drawing the text xmul * ymul times, shifted by a pixel each,
// at xmul by ymul character size; the size goes back to 1:1.
void DrawScaledText(int x, int y, int xmul, int ymul, std::string_view text, int colour);
// Text relative to a view's corner, with the pointer hidden. The bar form uses the
// view's colour 1 as background and paints nothing for an iconic window.
void DrawTextAt(const View& view, int dx, int dy, std::string_view text, int colour);
void DrawTextAtOnBar(const View& view, int dx, int dy, std::string_view text, int colour);

// One-pixel edges exactly on rect: raised = top and left in the view's colour 9,
// right and bottom in colour 10; sunken the reverse.
void DrawBevel(const View& view, const Rect& rect, bool raised);
// The bevel 1 pixel outside Bounds (Bevelled, DrawMask 0x0002), then a bar over
// Bounds in the current fill style (DrawMask 0x0001): set the fill colour first.
void DrawFrame(const View& view);
// The same frame laid over `rect` instead of the view's Bounds, for views that paint
// their body somewhere other than where they sit.
void DrawFrame(const View& view, const Rect& rect);
// The flat frame of menus and the status line: the background in colour 1 (DrawMask
// 0x0001), then, for DrawMask 0x0002, a 1-pixel rectangle 1 pixel outside Bounds in
// colour 2 instead of the bevel.
void DrawFlatFrame(const View& view);

void SetMousePointer(PointerShape shape);
// Mouse speed from MouseDivisor, ranges from ScreenRect, the pointer to the centre,
// the arrow shape.
void SetupMouse();

// Hot letters: "~" marks the letter after it. Removes the tildes and returns the
// 1-based position of the hot letter in the cleaned text (0 = none).
uint8_t StripHotMark(std::string& text);
// The hot letter of a cleaned text, or 0.
uint8_t HotLetter(std::string_view text, uint8_t hot);
// A key matches a hot letter by its upper-cased character, or by the Alt code of
// the letter.
bool KeyMatchesHot(uint16_t keyCode, uint8_t hotLetter);
uint8_t UpperCase(uint8_t c);
