// The canvas display: the page's side lives in web/page.js (Module.vel52).
//
// Input records from the page, int[8]:
//
//   [0] kind  1 key down  [1] scan code (USB usage, as SDL's)  [2] key (SDL key code)
//             2 key up    [3] modifiers (ModBits below)        [4] repeat
//             3 text      the UTF-8 text in the text buffer
//             4 move      [1] x  [2] y   framebuffer pixels
//             5 press     [1] button bit (1 left, 2 right, 4 middle)  [2] x  [3] y
//             6 release   as a press
//             7 focus lost
//             8 focus gained  [3] modifiers held
#include "platform/display/web/CanvasDisplay.h"

#include "platform/display/Graphics.h"
#include "platform/display/PointerShapes.h"

#include <emscripten.h>

#include <cstring>

namespace {

// The page's modifier bits and SDL's.
constexpr int ModBits[][2] = {
    {0x001, KMOD_LSHIFT}, {0x002, KMOD_RSHIFT}, {0x004, KMOD_LCTRL}, {0x008, KMOD_RCTRL}, {0x010, KMOD_LALT},
    {0x020, KMOD_RALT},   {0x040, KMOD_LGUI},   {0x080, KMOD_NUM},   {0x100, KMOD_CAPS},  {0x200, KMOD_MODE},
};

uint16_t SdlModifiers(int pageBits)
{
    int mod = 0;
    // Each known bit is translated on its own, so 0x005 becomes left Shift plus left Ctrl; page
    // bits that the table lacks are dropped.
    for (const auto& bit : ModBits)
        if (pageBits & bit[0])
            mod |= bit[1];
    return static_cast<uint16_t>(mod);
}

// The kinds of record, as the table above numbers them.
enum PageInput : int { KeyDown = 1, KeyUp, Text, Move, Press, Release, FocusLost, FocusGained };

constexpr int RecordSize = 8;
constexpr int TextSize = 32;

} // namespace

EM_JS(int, vel52_canvas_open, (int width, int height), { return Module.vel52.openScreen(width, height) ? 1 : 0; });
// The pixels are passed as an address that holds them only during the call: rgba_ is refilled for
// the next rectangle, and the pointer's square is a local array.
EM_JS(void, vel52_canvas_put, (const uint8_t* rgba, int x, int y, int width, int height),
      { Module.vel52.putPixels(rgba, x, y, width, height); });
EM_JS(void, vel52_canvas_pointer, (const uint8_t* rgba, int x, int y, int visible),
      { Module.vel52.showPointer(rgba, x, y, visible); });
EM_JS(int, vel52_next_input, (int* record, char* text, int textSize),
      { return Module.vel52.nextInput(record, text, textSize); });
EM_JS(void, vel52_wake, (), { Module.vel52.wake(); });
EM_ASYNC_JS(void, vel52_wait_input, (int timeoutMs), { await Module.vel52.waitInput(timeoutMs); });

bool CanvasDisplay::OpenScreen(int width, int height)
{
    if (!vel52_canvas_open(width, height))
        return false;
    width_ = width;
    height_ = height;
    // A newly opened canvas has nothing on it yet, so the next Present converts the whole picture.
    // The cleared shown_ has position -1, -1 and a version of all ones, so the pointer is compared
    // afresh too.
    dirty_ = true;
    shown_ = Shown{};
    return true;
}

void CanvasDisplay::PumpInput()
{
    int record[RecordSize];
    char text[TextSize];
    // Drains the page's queue until it answers 0. Both buffers are reused for each record, so
    // Handle has to finish with one before the next is fetched.
    while (vel52_next_input(record, text, TextSize))
        Handle(record, text);
}

void CanvasDisplay::WaitInput(int timeoutMs)
{
    // Control goes back to the browser here and returns on input or timeout; whatever has queued
    // up by then is handled before the caller continues.
    vel52_wait_input(timeoutMs);
    PumpInput();
}

void CanvasDisplay::Wake()
{
    vel52_wake();
}

void CanvasDisplay::Close()
{
    // A width of 0 makes Present return at once until OpenScreen sets a size again.
    width_ = height_ = 0;
}

void CanvasDisplay::Handle(const int* record, const char* text)
{
    const int kind = record[0];
    switch (kind) {
    case KeyDown:
    case KeyUp:
    case Text: HandleKey(kind, record, text); break;
    case Move: {
        EventDriver& events = Events();
        // The driver's position is compared before and after the injection, so a move that ends on
        // the same framebuffer pixel leaves the key map's state alone.
        const int oldX = events.MouseX(), oldY = events.MouseY();
        events.InjectMouse(buttons_, record[1], record[2]);
        if (events.MouseX() != oldX || events.MouseY() != oldY) {
            keys_.InputDelivered();
            events.SetShiftState(keys_.ProgramShiftState());
        }
        break;
    }
    case Press:
    case Release: HandleButton(kind, record); break;
    case FocusLost:
        // The release of a key held now may go to another window, so the held state is dropped and
        // the program's shift state is updated to match.
        keys_.Reset();
        Events().SetShiftState(keys_.ProgramShiftState());
        break;
    case FocusGained: keys_.FocusGained(SdlModifiers(record[3])); break;
    default: break;
    }
}

// The page's key as the SDL event the native key map takes.
void CanvasDisplay::HandleKey(int kind, const int* record, const char* text)
{
    SDL_Event event{};
    if (kind == Text) {
        event.type = SDL_TEXTINPUT;
        // The event starts zeroed and at most size - 1 bytes are copied, so the text stays
        // terminated whatever its length.
        std::strncpy(event.text.text, text, sizeof event.text.text - 1);
    } else {
        event.type = kind == KeyDown ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = kind == KeyDown ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = static_cast<uint8_t>(record[4] != 0);
        event.key.keysym.scancode = static_cast<SDL_Scancode>(record[1]);
        event.key.keysym.sym = static_cast<SDL_Keycode>(record[2]);
        event.key.keysym.mod = SdlModifiers(record[3]);
    }
    // One event may yield no key or several, so the shift state is passed on after the loop in
    // either case; a modifier pressed alone still reaches the program that way.
    for (const KeyMap::Key& key : keys_.Translate(event))
        Events().FeedKey(key.Code, key.Shift);
    Events().SetShiftState(keys_.ProgramShiftState());
}

void CanvasDisplay::HandleButton(int kind, const int* record)
{
    // Only the three button bits pass. They accumulate in buttons_: with left and right held it is
    // 3, and releasing left leaves 2, so a drag with the other button goes on.
    const uint8_t bit = static_cast<uint8_t>(record[1] & 7);
    if (kind == Press) {
        buttons_ |= bit;
        keys_.Interrupt();
    } else {
        buttons_ &= static_cast<uint8_t>(~bit);
    }
    EventDriver& events = Events();
    events.InjectMouse(buttons_, record[2], record[3]);
    keys_.InputDelivered();
    events.SetShiftState(keys_.ProgramShiftState());
}

void CanvasDisplay::Present(bool)
{
    if (width_ == 0)
        return;
    Framebuffer& screen = Gfx().Screen();
    if (screen.Width != width_ || screen.Height != height_)
        return;
    // Taken only after the size checks, so an early return leaves the recorded changes where they
    // are. When dirty_ is set, the full rectangle replaces the list, since it covers every part of
    // it.
    std::vector<PixelRect> rects = screen.Changes.Take();
    if (dirty_)
        rects = {PixelRect{0, 0, screen.Width, screen.Height}};
    dirty_ = false;
    for (const PixelRect& rect : rects)
        Convert(screen, rect);
    EventDriver& events = Events();
    // The pointer's square is composed from the colours under it, so a converted picture brings in
    // the screen's version and can force a redraw. With nothing converted the old version is kept,
    // and only a change of visibility, shape or position counts.
    const Shown now{events.PointerVisible(), events.CurrentPointerShape(), events.MouseX(), events.MouseY(),
                    rects.empty() ? shown_.Version : screen.Version};
    if (!(now == shown_))
        ShowPointer(screen, now);
}

void CanvasDisplay::Convert(const Framebuffer& screen, const PixelRect& rect)
{
    // Clipped first, because the loops below read the framebuffer without a check of their own.
    const PixelRect box = rect.Clipped(PixelRect{0, 0, screen.Width, screen.Height});
    if (box.Empty())
        return;
    const int width = box.Right - box.Left;
    // Four bytes a pixel with no padding between rows: an 80 x 16 rectangle takes 5120 bytes.
    rgba_.resize(static_cast<size_t>(width) * (box.Bottom - box.Top) * 4);
    uint8_t* out = rgba_.data();
    for (int y = box.Top; y < box.Bottom; ++y)
        for (int x = box.Left; x < box.Right; ++x) {
            // The mask keeps the palette index within 0 to 15. An entry holds red in bits 16 to
            // 23, green below it and blue lowest, so 0xAA5500 goes out as AA, 55, 00, then FF for
            // opaque.
            const uint32_t colour = screen.Palette[screen.At(x, y) & 15];
            *out++ = static_cast<uint8_t>(colour >> 16);
            *out++ = static_cast<uint8_t>(colour >> 8);
            *out++ = static_cast<uint8_t>(colour);
            *out++ = 0xFF;
        }
    vel52_canvas_put(rgba_.data(), box.Left, box.Top, width, box.Bottom - box.Top);
}

// The pointer's 16 x 16 square over what is under it; transparent where the
// pointer leaves the picture as it is.
void CanvasDisplay::ShowPointer(const Framebuffer& screen, const Shown& now)
{
    // Stored before the hidden case returns, so a pointer that stays hidden is not sent to the
    // page again at each Present.
    shown_ = now;
    if (!now.Visible) {
        vel52_canvas_pointer(nullptr, 0, 0, 0);
        return;
    }
    const PointerImage& image = PointerShapes::Image(now.Shape);
    // The hot spot, not the corner, lies at the mouse position: X = 100 with HotX = 3 puts the
    // left edge at 97. Near the top or left border the corner can be negative.
    const int left = now.X - image.HotX, top = now.Y - image.HotY;
    // All zero means alpha 0, so each pixel skipped below stays transparent.
    uint8_t square[16 * 16 * 4] = {};
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 16; ++column) {
            const int x = left + column, y = top + row;
            // Has to precede screen.At, as the square may hang over the picture's edge.
            if (!screen.Contains(x, y))
                continue;
            const int colour = PointerShapes::Colour(image, column, row, screen.At(x, y));
            if (colour < 0)
                continue;
            const uint32_t rgb = screen.Palette[static_cast<size_t>(colour)];
            // Row 2, column 3 is pixel 35, at byte 140.
            uint8_t* pixel = square + (row * 16 + column) * 4;
            pixel[0] = static_cast<uint8_t>(rgb >> 16);
            pixel[1] = static_cast<uint8_t>(rgb >> 8);
            pixel[2] = static_cast<uint8_t>(rgb);
            pixel[3] = 0xFF;
        }
    vel52_canvas_pointer(square, left, top, 1);
}
