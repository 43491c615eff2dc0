// The key table: synthetic SDL keyboard events through KeyMap to BIOS key codes.
#include "platform/display/KeyMap.h"
#include "platform/display/EventDriver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// One key stroke: down (with the text SDL sends for it, if any), then up.
struct Stroke {
    SDL_Scancode Scancode;
    SDL_Keycode Sym;
    // Modifier state sent with both the press and the release, so a modified stroke ends with its
    // modifier still held.
    uint16_t Mod = KMOD_NONE;
    // UTF-8 text. Null means that no text event is sent at all, as for cursor keys, plain function
    // keys and most Ctrl chords in the table.
    const char* Text = nullptr;
};

// Builds a press or a release from the same stroke, so both carry identical key and modifier
// fields. A type other than SDL_KEYDOWN is marked as released.
SDL_Event KeyEvent(Uint32 type, const Stroke& s)
{
    SDL_Event e{};
    e.type = type;
    e.key.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = s.Scancode;
    e.key.keysym.sym = s.Sym;
    e.key.keysym.mod = s.Mod;
    return e;
}

SDL_Event TextEvent(const char* text)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // Copies at most one byte less than the field holds: shorter text is padded with zeros, longer
    // text is cut, possibly inside a UTF-8 character.
    std::strncpy(e.text.text, text, sizeof e.text.text - 1);
    return e;
}

// Feeds one event to the map and keeps only the codes, in order. The shift byte of each key is
// dropped, so a test that needs it has to call Translate itself.
std::vector<uint16_t> Codes(KeyMap& map, const SDL_Event& e)
{
    std::vector<uint16_t> codes;
    for (const KeyMap::Key& k : map.Translate(e))
        codes.push_back(k.Code);
    return codes;
}

// Plays a whole stroke on one map in the order press, text, release, and joins the codes of all
// three. A key may thus be reported by whichever event settles it, but one reported twice shows up
// as an extra code and fails the comparison.
std::vector<uint16_t> Type(KeyMap& map, const Stroke& s)
{
    std::vector<uint16_t> codes = Codes(map, KeyEvent(SDL_KEYDOWN, s));
    if (s.Text)
        for (uint16_t c : Codes(map, TextEvent(s.Text)))
            codes.push_back(c);
    for (uint16_t c : Codes(map, KeyEvent(SDL_KEYUP, s)))
        codes.push_back(c);
    return codes;
}

struct Case {
    const char* Name;
    Stroke Key;
    // Everything the full stroke must give; an empty list means the stroke must produce no key.
    std::vector<uint16_t> Codes;
};

// The left-hand modifiers stand for the usual case; rows with KMOD_RSHIFT and KMOD_RCTRL cover the
// right-hand ones. Being constexpr lets Alt | Shift, which is an int, go into the uint16_t field
// inside braces without a narrowing error.
constexpr uint16_t Shift = KMOD_LSHIFT, Ctrl = KMOD_LCTRL, Alt = KMOD_LALT, AltGr = KMOD_RALT;

// Each code has the scan code in its high byte and the character in its low byte, zero for keys
// without one: 0x1E61 is scan code 0x1E with 'a' (0x61). Function keys count up from a base per
// modifier: F1 is 0x3B, so F10 is 0x3B + 9 = 0x44, and Shift-F10 is 0x54 + 9 = 0x5D. Alt with a
// letter follows the key's symbol, so the QWERTZ Z key gives 0x2C; where the symbol is no US
// letter or digit, as on the Czech 2 key, the position decides.
const std::vector<Case>& Table()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<Case> cases = {
        // The keys the kit names.
        {"Tab", {SDL_SCANCODE_TAB, SDLK_TAB}, {0x0F09}},
        {"Shift-Tab", {SDL_SCANCODE_TAB, SDLK_TAB, Shift}, {0x0F00}},
        {"Enter", {SDL_SCANCODE_RETURN, SDLK_RETURN}, {0x1C0D}},
        {"keypad Enter", {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER}, {0x1C0D}},
        {"Ctrl-Enter", {SDL_SCANCODE_RETURN, SDLK_RETURN, Ctrl}, {0x1C0A}},
        {"Esc", {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE}, {0x011B}},
        {"Backspace", {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE}, {0x0E08}},
        {"Space", {SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NONE, " "}, {0x3920}},
        {"Home", {SDL_SCANCODE_HOME, SDLK_HOME}, {0x4700}},
        {"End", {SDL_SCANCODE_END, SDLK_END}, {0x4F00}},
        {"PgUp", {SDL_SCANCODE_PAGEUP, SDLK_PAGEUP}, {0x4900}},
        {"PgDn", {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN}, {0x5100}},
        {"Left", {SDL_SCANCODE_LEFT, SDLK_LEFT}, {0x4B00}},
        {"Right", {SDL_SCANCODE_RIGHT, SDLK_RIGHT}, {0x4D00}},
        {"Up", {SDL_SCANCODE_UP, SDLK_UP}, {0x4800}},
        {"Down", {SDL_SCANCODE_DOWN, SDLK_DOWN}, {0x5000}},
        {"Shift-Down keeps the code", {SDL_SCANCODE_DOWN, SDLK_DOWN, Shift}, {0x5000}},
        {"Del", {SDL_SCANCODE_DELETE, SDLK_DELETE}, {0x5300}},
        {"Ins", {SDL_SCANCODE_INSERT, SDLK_INSERT}, {0x5200}},
        {"Ctrl-Home", {SDL_SCANCODE_HOME, SDLK_HOME, Ctrl}, {0x7700}},
        {"Ctrl-End", {SDL_SCANCODE_END, SDLK_END, Ctrl}, {0x7500}},
        {"Ctrl-PgUp", {SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, Ctrl}, {0x8400}},
        {"Ctrl-PgDn", {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, Ctrl}, {0x7600}},
        {"Ctrl-Left", {SDL_SCANCODE_LEFT, SDLK_LEFT, Ctrl}, {0x7300}},
        {"Ctrl-Right", {SDL_SCANCODE_RIGHT, SDLK_RIGHT, Ctrl}, {0x7400}},
        // Function keys, alone and with the modifiers.
        {"F1", {SDL_SCANCODE_F1, SDLK_F1}, {0x3B00}},
        {"F5", {SDL_SCANCODE_F5, SDLK_F5}, {0x3F00}},
        {"F6", {SDL_SCANCODE_F6, SDLK_F6}, {0x4000}},
        {"F10", {SDL_SCANCODE_F10, SDLK_F10}, {0x4400}},
        {"Shift-F1", {SDL_SCANCODE_F1, SDLK_F1, Shift}, {0x5400}},
        {"Shift-F10", {SDL_SCANCODE_F10, SDLK_F10, KMOD_RSHIFT}, {0x5D00}},
        {"Ctrl-F1", {SDL_SCANCODE_F1, SDLK_F1, Ctrl}, {0x5E00}},
        {"Ctrl-F5", {SDL_SCANCODE_F5, SDLK_F5, KMOD_RCTRL}, {0x6200}},
        {"Alt-F1", {SDL_SCANCODE_F1, SDLK_F1, Alt}, {0x6800}},
        {"Alt-F3", {SDL_SCANCODE_F3, SDLK_F3, Alt}, {0x6A00}},
        {"Alt-F6", {SDL_SCANCODE_F6, SDLK_F6, Alt}, {0x6D00}},
        {"Alt-F10", {SDL_SCANCODE_F10, SDLK_F10, Alt}, {0x7100}},
        {"right Alt-F10", {SDL_SCANCODE_F10, SDLK_F10, AltGr}, {0x7100}},
        // Alt chords: the text SDL sends after them is no key.
        {"Alt-X", {SDL_SCANCODE_X, SDLK_x, Alt, "x"}, {0x2D00}},
        {"Alt-Shift-X", {SDL_SCANCODE_X, SDLK_x, Alt | Shift, "X"}, {0x2D00}},
        {"Alt-A", {SDL_SCANCODE_A, SDLK_a, Alt, "a"}, {0x1E00}},
        {"Alt-1", {SDL_SCANCODE_1, SDLK_1, Alt, "1"}, {0x7800}},
        {"Alt-9", {SDL_SCANCODE_9, SDLK_9, Alt, "9"}, {0x8000}},
        {"Alt-0", {SDL_SCANCODE_0, SDLK_0, Alt, "0"}, {0x8100}},
        {"Alt-minus", {SDL_SCANCODE_MINUS, SDLK_MINUS, Alt, "-"}, {0x8200}},
        {"Alt on a QWERTZ Z key", {SDL_SCANCODE_Y, SDLK_z, Alt, "z"}, {0x2C00}},
        {"Alt on a Czech digit key", {SDL_SCANCODE_2, 0x11B, Alt, "\xC4\x9B"}, {0x7900}},
        {"right Alt as Alt where the desktop ignores it", {SDL_SCANCODE_X, SDLK_x, AltGr, "x"}, {0x2D00}},
        {"AltGr types its character", {SDL_SCANCODE_V, SDLK_v, AltGr, "@"}, {0x2F40}},
        // Ctrl chords.
        {"Ctrl-A", {SDL_SCANCODE_A, SDLK_a, Ctrl}, {0x1E01}},
        {"Ctrl-Z", {SDL_SCANCODE_Z, SDLK_z, Ctrl}, {0x2C1A}},
        {"Ctrl-Y", {SDL_SCANCODE_Y, SDLK_y, Ctrl, "y"}, {0x1519}},
        {"Ctrl-Backspace", {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, Ctrl}, {0x0E7F}},
        // Characters come from the text with the scan code of their key.
        {"a", {SDL_SCANCODE_A, SDLK_a, KMOD_NONE, "a"}, {0x1E61}},
        {"Shift-a", {SDL_SCANCODE_A, SDLK_a, Shift, "A"}, {0x1E41}},
        {"1", {SDL_SCANCODE_1, SDLK_1, KMOD_NONE, "1"}, {0x0231}},
        {"hex digit f", {SDL_SCANCODE_F, SDLK_f, KMOD_NONE, "f"}, {0x2166}},
        {"Czech e with caron", {SDL_SCANCODE_2, 0x11B, KMOD_NONE, "\xC4\x9B"}, {0x0388}},
        {"Czech capital C with caron", {SDL_SCANCODE_4, 0x10D, Shift, "\xC4\x8C"}, {0x0580}},
        {"character without a byte", {SDL_SCANCODE_E, SDLK_e, KMOD_NONE, "\xE2\x82\xAC"}, {}},
        // The keypad: digits with Num Lock, cursor keys without.
        {"keypad 1 with Num Lock", {SDL_SCANCODE_KP_1, SDLK_KP_1, KMOD_NUM, "1"}, {0x4F31}},
        {"keypad 1 without Num Lock", {SDL_SCANCODE_KP_1, SDLK_KP_1}, {0x4F00}},
        {"keypad minus", {SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, KMOD_NONE, "-"}, {0x4A2D}},
        // Modifiers alone give no key.
        {"Alt alone", {SDL_SCANCODE_LALT, SDLK_LALT, Alt}, {}},
        {"Shift alone", {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, Shift}, {}},
    };
    return cases;
}

TEST(KeyMap, TranslatesEveryKeyOfTheTable)
{
    for (const Case& c : Table()) {
        // A fresh map for each row keeps modifiers or a half-finished chord of one stroke from
        // changing the next.
        KeyMap map;
        EXPECT_EQ(Type(map, c.Key), c.Codes) << c.Name;
    }
}

TEST(KeyMap, TextWithoutItsKeyTakesTheScanCodeOfTheUsKey)
{
    KeyMap map;
    // No key press came before, so the scan code must be found from the character: 'b' (0x62) gets
    // 0x30, and '?' gets 0x35 from the key it shares with the slash.
    EXPECT_EQ(Codes(map, TextEvent("b")), std::vector<uint16_t>{0x3062});
    EXPECT_EQ(Codes(map, TextEvent("?")), std::vector<uint16_t>{0x353F});
    // Several characters in one event: only the first can belong to a key.
    map.Translate(KeyEvent(SDL_KEYDOWN, {SDL_SCANCODE_A, SDLK_a}));
    // The pressed A key accounts for 'a' alone; 'b' must get its own 0x30, not 0x1E. The extra
    // parentheses keep the macro from splitting its arguments at the comma in the braces.
    EXPECT_EQ(Codes(map, TextEvent("ab")), (std::vector<uint16_t>{0x1E61, 0x3062}));
    // Czech letters without a key get no scan code.
    EXPECT_EQ(Codes(map, TextEvent("\xC5\xA1")), std::vector<uint16_t>{0x00A8});
}

// The byte has 0x01 for right Shift, 0x02 for left Shift, 0x04 for Ctrl and 0x08 for either Alt.
// The last case combines them: 0x01 + 0x02 + 0x08 = 0x0B.
TEST(KeyMap, ShiftByteFollowsTheModifiers)
{
    struct ShiftCase {
        Stroke Key;
        uint8_t Shift;
    };
    const ShiftCase cases[] = {
        {{SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT}, 0x02},
        {{SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_RSHIFT}, 0x01},
        {{SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL}, 0x04},
        {{SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT}, 0x08},
        {{SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT}, 0x08},
        {{SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_LSHIFT | KMOD_RSHIFT | KMOD_LALT}, 0x0B},
    };
    for (const ShiftCase& c : cases) {
        KeyMap map;
        map.Translate(KeyEvent(SDL_KEYDOWN, c.Key));
        EXPECT_EQ(map.ShiftState(), c.Shift) << c.Key.Scancode;
        Stroke up = c.Key;
        // The release reports no modifiers left. In the last case this one event must clear three
        // bits, so the state has to come from the event's modifier field and not from counting
        // single keys.
        up.Mod = KMOD_NONE;
        map.Translate(KeyEvent(SDL_KEYUP, up));
        EXPECT_EQ(map.ShiftState(), 0);
    }
}

TEST(KeyMap, KeysCarryTheShiftByteOfTheirMoment)
{
    KeyMap map;
    auto keys = map.Translate(KeyEvent(SDL_KEYDOWN, {SDL_SCANCODE_UP, SDLK_UP, KMOD_LSHIFT}));
    // Must be an ASSERT, since keys[0] below would be out of bounds on an empty result.
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0], (KeyMap::Key{0x4800, 0x02}));
}

TEST(KeyMap, RightAltChordWithoutTextIsAnAltChord)
{
    // Some desktops send no text for right Alt with a letter: the chord shows on
    // the next key event.
    KeyMap map;
    // The press alone is ambiguous, as text might still follow and make it an AltGr character.
    // Nothing may be reported yet; the release without text in between then settles it as Alt-F,
    // 0x2100.
    EXPECT_TRUE(map.Translate(KeyEvent(SDL_KEYDOWN, {SDL_SCANCODE_F, SDLK_f, AltGr})).empty());
    EXPECT_EQ(Codes(map, KeyEvent(SDL_KEYUP, {SDL_SCANCODE_F, SDLK_f, AltGr})), std::vector<uint16_t>{0x2100});
}

TEST(KeyMap, FocusLossReleasesTheModifiers)
{
    KeyMap map;
    map.Translate(KeyEvent(SDL_KEYDOWN, {SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT | KMOD_NUM}));
    // Stands for losing focus while Alt is down, when its release never reaches the map.
    map.Reset();
    EXPECT_EQ(map.ShiftState(), 0x20); // Num Lock stays on
    // A plain letter gives nothing on its press, because its character comes with the text event.
    // That text must then type 'q' with scan code 0x10 and not be swallowed as the text after an
    // Alt chord is.
    EXPECT_EQ(Codes(map, KeyEvent(SDL_KEYDOWN, {SDL_SCANCODE_Q, SDLK_q, KMOD_NUM})), std::vector<uint16_t>{});
    EXPECT_EQ(Codes(map, TextEvent("q")), std::vector<uint16_t>{0x1071});
}

// Letters map alike in either case. Digits run from 0x78 for '1', so '5' is 0x78 + 4 = 0x7C, with
// '0' last at 0x81. Other characters give 0, including '\x8C', which is negative where char is
// signed.
TEST(AltCode, LettersAndDigits)
{
    const std::pair<char, uint16_t> cases[] = {
        {'X', 0x2D00}, {'x', 0x2D00}, {'A', 0x1E00}, {'Q', 0x1000}, {'M', 0x3200}, {'Z', 0x2C00},
        {'1', 0x7800}, {'5', 0x7C00}, {'9', 0x8000}, {'0', 0x8100}, {'~', 0},      {'\x8C', 0},
    };
    for (auto [c, code] : cases)
        EXPECT_EQ(EventDriver::AltCode(c), code) << c;
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
