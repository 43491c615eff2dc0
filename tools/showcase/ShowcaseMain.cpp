// vel52-showcase: a showcase of the platform: every drawing primitive of the
// graphics layer, the kit font with its 256 glyphs (kitfont.bin beside the program),
// and a panel that shows the BIOS key code, character and shift byte of each key
// pressed and what the mouse does. Esc, Alt-X or closing the window ends it; between
// events it waits in the OS.
#include "platform/Clock.h"
#include "platform/Kamenicky.h"
#include "platform/Paths.h"
#include "platform/Utility.h"
#include "platform/display/Beep.h"
#include "platform/display/BitmapFont.h"
#include "platform/display/EventDriver.h"
#include "platform/display/Graphics.h"
#include "platform/display/Platform.h"

#include <cstdio>
#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Draws a fixed set of panels once, then runs an event loop that only updates the input panel. The
// drawing goes through the one Gfx() object, whose colour, fill, line style and write mode carry
// over from one call to the next, so each helper leaves its settings behind for the code after it.
// The font has to be installed before DrawScreen, because texts take kitFont at the moment they
// are drawn. RunShowcase empties the mouse queue and then the key queue into InputPanel, refreshes
// the shift line and the cursor, and sleeps until an event or the next blink.
constexpr uint16_t KeyEsc = 0x011B;
constexpr uint16_t KeyAltX = 0x2D00;
constexpr uint16_t KeyF2 = 0x3C00;
constexpr uint16_t KeyF7 = 0x4100;
constexpr uint32_t BlinkMs = 275;

// Read again by each TextSize call; it stays at the default font unless LoadKitFont succeeds.
int kitFont = Bgi::DefaultFont;

// A file that cannot be opened leaves the byte vector empty, so a missing and a damaged file both
// come down to the result of Load.
bool LoadKitFont()
{
    std::ifstream file(ProgramDir() + "kitfont.bin", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    BitmapFont font;
    if (!font.Load(bytes))
        return false;
    kitFont = Gfx().InstallUserFont("EQUI", font);
    return true;
}

void TextSize(int size)
{
    Gfx().SetTextStyle(kitFont, Bgi::HorizDir, Bgi::UserCharSize);
    Gfx().SetUserCharSize(size, 1, size, 1);
}

// Leaves the drawing colour changed, so a caller that draws lines afterwards has to set its own
// again.
void Text(int x, int y, int colour, std::string_view text, int size = 1)
{
    TextSize(size);
    Gfx().SetColor(colour);
    Gfx().OutTextXY(x, y, text);
}

// UTF-8 source text in the code page of the screen.
std::string Czech(std::string_view utf8)
{
    std::string text;
    Utf8ToKamenicky(utf8, text);
    return text;
}

// A framed panel with its caption in the top edge.
void Panel(int x1, int y1, int x2, int y2, std::string_view caption)
{
    Gfx().SetLineStyle(Bgi::SolidLn, 0xFFFF, Bgi::NormWidth);
    Gfx().SetColor(8);
    Gfx().Rectangle(x1, y1, x2, y2);
    Gfx().SetFillStyle(Bgi::SolidFill, 1);
    // One byte of caption is one 8-pixel cell, plus 4 pixels of margin on each side: "Lines" gives
    // 5 * 8 + 8 = 48. The bar interrupts the frame's top edge there.
    int width = static_cast<int>(caption.size()) * 8 + 8;
    Gfx().Bar(x1 + 8, y1 - 7, x1 + 8 + width, y1 + 7);
    Text(x1 + 12, y1 - 9, 14, caption);
}

void DrawLines()
{
    Panel(8, 48, 208, 156, "Lines");
    Gfx().SetColor(15);
    Gfx().SetLineStyle(Bgi::SolidLn, 0xFFFF, Bgi::NormWidth);
    Gfx().Line(20, 64, 196, 64);
    // The pattern 0xAAAA has every second bit set, which gives a dotted line.
    Gfx().SetLineStyle(Bgi::UserBitLn, 0xAAAA, Bgi::NormWidth);
    Gfx().Line(20, 74, 196, 74);
    Gfx().SetLineStyle(Bgi::SolidLn, 0xFFFF, Bgi::ThickWidth);
    Gfx().SetColor(10);
    Gfx().Line(20, 86, 196, 86);
    Gfx().Line(20, 96, 196, 140);
    Gfx().SetLineStyle(Bgi::SolidLn, 0xFFFF, Bgi::NormWidth);
    // Exclusive-or lines over a bar: where they cross the bar they change its colour.
    Gfx().SetFillStyle(Bgi::SolidFill, 4);
    Gfx().Bar(60, 104, 150, 146);
    Gfx().SetWriteMode(Bgi::XorPut);
    // Colour 15 over the bar's colour 4 gives 15 ^ 4 = 11.
    Gfx().SetColor(15);
    for (int i = 0; i < 5; ++i)
        Gfx().Line(30 + i * 30, 100, 60 + i * 30, 150);
    Gfx().Line(40, 125, 180, 125);
    // Without this, the frames and lines of the following panels would also be combined with what
    // lies under them.
    Gfx().SetWriteMode(Bgi::CopyPut);
}

void DrawShapes()
{
    Panel(216, 48, 424, 156, "Shapes");
    Gfx().SetColor(11);
    Gfx().Rectangle(228, 62, 280, 100);
    Gfx().SetFillStyle(Bgi::SolidFill, 2);
    Gfx().Bar(232, 66, 276, 96);
    for (int c = 0; c < 8; ++c) {
        // Stripe c has colour 8 + c and is 6 pixels wide with a 1-pixel gap; the last one, colour
        // 15, covers x 277 to 282.
        Gfx().SetFillStyle(Bgi::SolidFill, 8 + c);
        Gfx().Bar(228 + c * 7, 108, 233 + c * 7, 146);
    }
    Gfx().SetColor(14);
    Gfx().Circle(316, 100, 36);
    Gfx().Circle(316, 100, 20);
    Gfx().SetColor(13);
    Gfx().Arc(392, 100, 0, 270, 24);
    Gfx().Arc(392, 100, 300, 60, 12); // wraps through 0 degrees
    // Flood fill of the ring between the two circles (it paints over every colour
    // but the border's, so nothing else may touch the ring).
    Gfx().SetFillStyle(Bgi::SolidFill, 9);
    // The seed lies 28 pixels above the centre, between the radii 20 and 36; both circles have the
    // border colour 14.
    Gfx().FloodFill(316, 72, 14);
}

void DrawImages()
{
    Panel(432, 48, 632, 156, "Get/put image");
    // A small picture, copied twice: once as it is, once exclusive-or over a bar.
    Gfx().SetFillStyle(Bgi::SolidFill, 12);
    Gfx().Bar(446, 66, 481, 101);
    Gfx().SetColor(15);
    Gfx().Circle(463, 83, 12);
    Gfx().Line(446, 66, 481, 101);
    Text(450, 104, 15, "src");
    // The buffer has to be measured for the same rectangle that GetImage reads, here 36 x 36
    // pixels with both corners included.
    std::vector<uint8_t> image(Graphics::ImageSize(446, 66, 481, 101));
    Gfx().GetImage(446, 66, 481, 101, image);
    Gfx().PutImage(498, 66, image, Bgi::CopyPut);
    Text(502, 104, 15, "copy");
    Gfx().SetFillStyle(Bgi::SolidFill, 3);
    Gfx().Bar(550, 60, 620, 108);
    // Over colour 3 the two picture colours change places: 12 ^ 3 = 15 and 15 ^ 3 = 12.
    Gfx().PutImage(566, 66, image, Bgi::XorPut);
    Text(570, 112, 15, "xor");
    Text(446, 130, 7, "image " + std::to_string(image.size()) + " bytes");
}

void DrawTexts()
{
    Panel(8, 172, 632, 230, "Text");
    Text(20, 184, 15, "Size 1: the kit font, 8 x 14 cells.");
    Text(20, 200, 11, Czech("Příliš žluťoučký kůň úpěl ďábelské ódy"));
    Text(340, 180, 14, "Size 2", 2);
}

void DrawGlyphs()
{
    Panel(8, 246, 304, 392, "256 glyphs");
    for (int c = 0; c < 256; ++c) {
        // Built with an explicit length, so code 0 is a one-character text and not an empty one.
        std::string glyph(1, static_cast<char>(c));
        // 32 columns by 8 rows: code 65 is in column 1, row 2, at x 25, y 288. The upper 128 codes
        // are green.
        Text(16 + (c % 32) * 9, 256 + (c / 32) * 16, c < 128 ? 15 : 10, glyph);
    }
}

void DrawHelp()
{
    Panel(8, 404, 304, 472, "Try");
    Text(16, 410, 7, "keys, mouse buttons, moving");
    Text(16, 424, 7, "right button: pointer; F2-F7 beep");
    Text(16, 438, 7, "Alt-Enter full screen, PrtSc");
    Text(16, 452, 7, "Esc or Alt-X ends");
}

std::string Hex(uint32_t value, int width)
{
    return NumberToHex(value, width);
}

std::string ShiftNames(uint8_t shift)
{
    std::string names;
    if (shift & ShiftRight)
        names += "RShift ";
    if (shift & ShiftLeft)
        names += "LShift ";
    if (shift & ShiftCtrl)
        names += "Ctrl ";
    if (shift & ShiftAlt)
        names += "Alt ";
    if (shift & 0x20)
        names += "Num ";
    if (shift & 0x40)
        names += "Caps ";
    return names;
}

// The panel on the right: keys as the event driver gives them, and the mouse.
class InputPanel {
public:
    void Draw()
    {
        PointerGuard guard;
        Panel(312, 246, 632, 472, "Input");
        Text(324, 258, 7, "last key   code  chr  shift");
        DrawKeys();
        DrawShift(Events().ShiftState());
        DrawMouse();
    }

    // Newest first, at most eight entries: the rows are 16 pixels apart from y 274, so the eighth
    // starts at 386, above the shift line.
    void Key(uint16_t code, uint8_t shift)
    {
        keys_.push_front({code, shift});
        if (keys_.size() > 8)
            keys_.pop_back();
        PointerGuard guard;
        DrawKeys();
    }

    void Mouse(const MouseRecord& record)
    {
        if (record.What == EvMouseDown) {
            ++presses_;
            // The shape changes before DrawMouse runs, so the panel already names the new one.
            if (record.Buttons & 2)
                NextShape();
        }
        last_ = record;
        PointerGuard guard;
        DrawMouse();
    }

    void Shift(uint8_t shift)
    {
        // The loop calls this on each pass; the line is redrawn only when the state differs from
        // the one shown.
        if (shift == shift_)
            return;
        PointerGuard guard;
        DrawShift(shift);
    }

    void Blink(bool on)
    {
        PointerGuard guard;
        Gfx().SetFillStyle(Bgi::SolidFill, on ? 14 : 0);
        // The second key row also starts at y 290, but with three blanks, so the toggling bar
        // touches no text. DrawKeys clears this area too, which hides the cursor until the next
        // switch to on.
        Gfx().Bar(324, 290, 331, 291); // a cursor under the newest key
    }

private:
    struct Entry {
        // The low byte is the character, the high byte the scan code.
        uint16_t Code;
        uint8_t Shift;
    };

    void Clear(int x1, int y1, int x2, int y2)
    {
        Gfx().SetFillStyle(Bgi::SolidFill, 0);
        Gfx().Bar(x1, y1, x2, y2);
    }

    void DrawKeys()
    {
        Clear(316, 274, 628, 398);
        for (size_t i = 0; i < keys_.size(); ++i) {
            const Entry& e = keys_[i];
            int y = 274 + static_cast<int>(i) * 16;
            // The marker takes three cells and the next eight stay blank for the key's glyph, so
            // the code starts at cell 11, under its heading.
            std::string line = (i == 0 ? "-> " : "   ") + std::string("        ") + Hex(e.Code, 4) + "  " +
                               Hex(e.Code & 0xFF, 2) + "   " + Hex(e.Shift, 2);
            Text(324, y, i == 0 ? 15 : 7, line);
            uint8_t c = static_cast<uint8_t>(e.Code & 0xFF);
            // Control codes and keys without a character get no glyph: Esc, 0x011B, shows only as
            // "011B  1B".
            if (c >= 0x20)
                Text(348, y, 14, std::string(1, static_cast<char>(c)));
        }
    }

    void DrawShift(uint8_t shift)
    {
        shift_ = shift;
        Clear(316, 402, 628, 416);
        Text(324, 400, 11, "shift " + Hex(shift, 2) + "  " + ShiftNames(shift));
    }

    void DrawMouse()
    {
        // Indexed by the event code itself: 1, 2, 4 and 8 have names, and the entries between them
        // fill the gaps.
        static constexpr const char* Kinds[] = {"-", "press", "release", "?", "move", "?", "?", "?", "auto"};
        Clear(316, 418, 628, 468);
        std::string where = "mouse " + std::to_string(Events().MouseX()) + "," + std::to_string(Events().MouseY()) +
                            "  buttons " + std::to_string(Events().MouseButtons());
        Text(324, 418, 15, where);
        std::string event = "event " + std::string(last_.What <= 8 ? Kinds[last_.What] : "?") +
                            (last_.Double ? " (double)" : "") + "  presses " + std::to_string(presses_);
        Text(324, 434, 7, event);
        // The order has to match the numeric values of PointerShape, and the count has to match
        // the modulus in NextShape.
        static constexpr const char* Shapes[] = {"arrow", "hand", "hourglass", "four-way"};
        Text(324, 450, 7, std::string("pointer ") + Shapes[static_cast<int>(Events().CurrentPointerShape())]);
    }

    void NextShape()
    {
        int next = (static_cast<int>(Events().CurrentPointerShape()) + 1) % 4;
        Events().SetPointerShape(static_cast<PointerShape>(next));
    }

    std::deque<Entry> keys_;
    MouseRecord last_;
    // The state last drawn; Draw replaces this start value through DrawShift before the loop
    // compares against it.
    uint8_t shift_ = 0xFF;
    int presses_ = 0;
};

void DrawScreen(InputPanel& panel)
{
    PointerGuard guard;
    Gfx().ClearDevice();
    Text(8, 4, 15, "VEL52", 2);
    Text(100, 12, 7, "platform showcase: graphics, font, keys, mouse");
    DrawLines();
    DrawShapes();
    DrawImages();
    DrawTexts();
    DrawGlyphs();
    DrawHelp();
    panel.Draw();
}

// The mouse set up as the kit does it: normal speed, ranges, pointer in the middle.
void SetupMouse()
{
    int maxX = Gfx().GetMaxX(), maxY = Gfx().GetMaxY();
    Events().SetMickeys(8, 16);
    Events().SetRangeX(0, maxX - 6);
    Events().SetRangeY(0, maxY - 8);
    Events().SetPointerPosition(maxX / 2, maxY / 2);
    Events().SetPointerShape(PointerShape::Arrow);
    Events().ShowPointer();
}

int RunShowcase()
{
    InputPanel panel;
    DrawScreen(panel);
    bool blinkOn = false;
    // Already due, so the first pass shows the cursor at once.
    uint64_t nextBlink = TheClock().NowMs();
    for (;;) {
        MouseRecord record;
        while (Events().GetMouse(record))
            panel.Mouse(record);
        uint16_t code = 0;
        uint8_t shift = 0;
        while (Events().GetKey(code, shift)) {
            if (code == KeyEsc || code == KeyAltX)
                return 0;
            panel.Key(code, shift);
            // Neighbouring function keys differ by 0x100, so F4 gives (0x3E00 - 0x3C00) >> 8 = 2.
            if (code >= KeyF2 && code <= KeyF7)
                Beep((code - KeyF2) >> 8); // F2-F7: the beep kinds 0-5
        }
        // Polled, because a shift key pressed alone puts no key code in the queue.
        panel.Shift(Events().ShiftState());
        uint64_t now = TheClock().NowMs();
        if (now >= nextBlink) {
            blinkOn = !blinkOn;
            panel.Blink(blinkOn);
            // Counted from now and not from the missed time, so a long delay causes one toggle and
            // no burst of them.
            nextBlink = now + BlinkMs;
        }
        // Here nextBlink is later than now by 1 to 275 ms, so the subtraction cannot wrap. The
        // wake-up has to be set before Wait, or the cursor would stand still without input.
        Events().ScheduleWake(static_cast<uint32_t>(nextBlink - now));
        Events().Wait();
    }
}

} // namespace

int main(int argc, char** argv)
{
    SetCommandLine(argc, argv);
    Platform platform;
    if (Gfx().InitGraph() != Bgi::GrOk) {
        std::puts("Cannot initialize graphics on this hardware");
        return 1;
    }
    // Not fatal: the shapes, keys and mouse still work without the font.
    if (!LoadKitFont())
        std::fprintf(stderr, "%skitfont.bin is missing or damaged: text is not shown.\n", ProgramDir().c_str());
    SetupMouse();
    int result = RunShowcase();
    Events().HidePointer();
    Gfx().CloseGraph();
    return result;
}
