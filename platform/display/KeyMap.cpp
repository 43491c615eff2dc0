// SDL keyboard events to BIOS key codes and the shift-state byte.
#include "platform/display/KeyMap.h"

#include "platform/Kamenicky.h"
#include "platform/display/EventDriver.h"

#include <cstring>

namespace {

// BIOS codes of the keys that type no character: without modifier, with Shift,
// with Ctrl and with Alt (0 where the BIOS gives nothing).
struct SpecialKey {
    // Physical position of the key, so a match does not depend on the keyboard layout.
    SDL_Scancode Scancode;
    // High byte is the scan code and low byte the character: plain Enter 0x1C0D is scan 0x1C with
    // carriage return 0x0D.
    uint16_t Plain, Shifted, Ctrl, Alt;
};

constexpr SpecialKey SpecialKeys[] = {
    {SDL_SCANCODE_ESCAPE, 0x011B, 0x011B, 0x011B, 0x0100},   {SDL_SCANCODE_BACKSPACE, 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    {SDL_SCANCODE_TAB, 0x0F09, 0x0F00, 0x9400, 0xA500},      {SDL_SCANCODE_RETURN, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {SDL_SCANCODE_KP_ENTER, 0x1C0D, 0x1C0D, 0x1C0A, 0xA600}, {SDL_SCANCODE_F1, 0x3B00, 0x5400, 0x5E00, 0x6800},
    {SDL_SCANCODE_F2, 0x3C00, 0x5500, 0x5F00, 0x6900},       {SDL_SCANCODE_F3, 0x3D00, 0x5600, 0x6000, 0x6A00},
    {SDL_SCANCODE_F4, 0x3E00, 0x5700, 0x6100, 0x6B00},       {SDL_SCANCODE_F5, 0x3F00, 0x5800, 0x6200, 0x6C00},
    {SDL_SCANCODE_F6, 0x4000, 0x5900, 0x6300, 0x6D00},       {SDL_SCANCODE_F7, 0x4100, 0x5A00, 0x6400, 0x6E00},
    {SDL_SCANCODE_F8, 0x4200, 0x5B00, 0x6500, 0x6F00},       {SDL_SCANCODE_F9, 0x4300, 0x5C00, 0x6600, 0x7000},
    {SDL_SCANCODE_F10, 0x4400, 0x5D00, 0x6700, 0x7100},      {SDL_SCANCODE_F11, 0x8500, 0x8700, 0x8900, 0x8B00},
    {SDL_SCANCODE_F12, 0x8600, 0x8800, 0x8A00, 0x8C00},      {SDL_SCANCODE_HOME, 0x4700, 0x4700, 0x7700, 0x9700},
    {SDL_SCANCODE_UP, 0x4800, 0x4800, 0x8D00, 0x9800},       {SDL_SCANCODE_PAGEUP, 0x4900, 0x4900, 0x8400, 0x9900},
    {SDL_SCANCODE_LEFT, 0x4B00, 0x4B00, 0x7300, 0x9B00},     {SDL_SCANCODE_RIGHT, 0x4D00, 0x4D00, 0x7400, 0x9D00},
    {SDL_SCANCODE_END, 0x4F00, 0x4F00, 0x7500, 0x9F00},      {SDL_SCANCODE_DOWN, 0x5000, 0x5000, 0x9100, 0xA000},
    {SDL_SCANCODE_PAGEDOWN, 0x5100, 0x5100, 0x7600, 0xA100}, {SDL_SCANCODE_INSERT, 0x5200, 0x5200, 0x9200, 0xA200},
    {SDL_SCANCODE_DELETE, 0x5300, 0x5300, 0x9300, 0xA300},
};

// The keypad without Num Lock moves the cursor like the grey keys.
constexpr SpecialKey KeypadKeys[] = {
    {SDL_SCANCODE_KP_7, 0x4700, 0x4700, 0x7700, 0},      {SDL_SCANCODE_KP_8, 0x4800, 0x4800, 0x8D00, 0},
    {SDL_SCANCODE_KP_9, 0x4900, 0x4900, 0x8400, 0},      {SDL_SCANCODE_KP_4, 0x4B00, 0x4B00, 0x7300, 0},
    {SDL_SCANCODE_KP_5, 0x4C00, 0x4C00, 0x8F00, 0},      {SDL_SCANCODE_KP_6, 0x4D00, 0x4D00, 0x7400, 0},
    {SDL_SCANCODE_KP_1, 0x4F00, 0x4F00, 0x7500, 0},      {SDL_SCANCODE_KP_2, 0x5000, 0x5000, 0x9100, 0},
    {SDL_SCANCODE_KP_3, 0x5100, 0x5100, 0x7600, 0},      {SDL_SCANCODE_KP_0, 0x5200, 0x5200, 0x9200, 0},
    {SDL_SCANCODE_KP_PERIOD, 0x5300, 0x5300, 0x9300, 0},
};

// Linear search; the result points into a constant table, so it stays valid, and null means the
// key has no entry.
const SpecialKey* Find(const SpecialKey* begin, const SpecialKey* end, SDL_Scancode scancode)
{
    for (const SpecialKey* k = begin; k != end; ++k)
        if (k->Scancode == scancode)
            return k;
    return nullptr;
}

bool IsModifierKey(SDL_Scancode s)
{
    switch (s) {
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_LGUI:
    case SDL_SCANCODE_RGUI:
    case SDL_SCANCODE_MODE:
    case SDL_SCANCODE_CAPSLOCK:
    case SDL_SCANCODE_NUMLOCKCLEAR:
    case SDL_SCANCODE_SCROLLLOCK: return true;
    default: return false;
    }
}

// Num Lock is not looked at here; KeyDown tests it separately.
bool IsKeypadCursorKey(SDL_Scancode s)
{
    return Find(std::begin(KeypadKeys), std::end(KeypadKeys), s) != nullptr;
}

// The two Shift keys keep separate bits, while left and right Ctrl share one, as do left and right
// Alt. Reset's mask 0x60 relies on Num Lock being 0x20 and Caps Lock 0x40.
uint8_t ShiftByte(uint16_t mod)
{
    uint8_t shift = 0;
    if (mod & KMOD_RSHIFT)
        shift |= ShiftRight;
    if (mod & KMOD_LSHIFT)
        shift |= ShiftLeft;
    if (mod & KMOD_CTRL)
        shift |= ShiftCtrl;
    if (mod & KMOD_ALT)
        shift |= ShiftAlt;
    if (mod & KMOD_NUM)
        shift |= 0x20;
    if (mod & KMOD_CAPS)
        shift |= 0x40;
    return shift;
}

// The US key a character is typed with, for text that comes without its key.
uint8_t ScanOfAscii(char32_t c)
{
    static constexpr const char* Rows[][2] = {
        {"1234567890-=", "!@#$%^&*()_+"},  // scan 02..0D
        {"qwertyuiop[]", "QWERTYUIOP{}"},  // 10..1B
        {"asdfghjkl;'`", "ASDFGHJKL:\"~"}, // 1E..29
        {"\\zxcvbnm,./", "|ZXCVBNM<>?"},   // 2B..35
    };
    static constexpr uint8_t FirstScan[] = {0x02, 0x10, 0x1E, 0x2B};
    if (c == ' ')
        return 0x39;
    for (int row = 0; row < 4; ++row)
        for (int shifted = 0; shifted < 2; ++shifted) {
            const char* p = c < 0x80 ? std::strchr(Rows[row][shifted], static_cast<int>(c)) : nullptr;
            if (p && c != 0)
                return static_cast<uint8_t>(FirstScan[row] + (p - Rows[row][shifted]));
        }
    return 0;
}

char32_t LowerAscii(char32_t c)
{
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

// Decodes UTF-8; malformed bytes are skipped.
std::vector<char32_t> CodePoints(const char* text)
{
    std::vector<char32_t> result;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        unsigned char b = *p;
        // The lead byte tells how many continuation bytes follow; -1 marks a byte that cannot
        // start a sequence, such as a stray continuation byte.
        int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0) {
            ++p;
            continue;
        }
        // Keeps the payload bits of the lead byte. For C4 8D the mask is 0x1F, leaving 4; the loop
        // then makes 4 << 6 | 0x0D = U+010D.
        char32_t c = extra == 0 ? b : b & (0x3F >> extra);
        bool ok = true;
        for (int i = 1; i <= extra; ++i) {
            // The terminating zero fails this test too, so a sequence cut off at the end is never
            // read past the string.
            if ((p[i] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (p[i] & 0x3F);
        }
        // After a broken sequence only its lead byte is skipped, so a valid character right behind
        // it is still decoded.
        p += ok ? extra + 1 : 1;
        if (ok)
            result.push_back(c);
    }
    return result;
}

// The chord a key makes with Alt: letters by the letter the layout puts on the key
// (so Alt with the key labelled X gives Alt-X wherever it sits), digits and the
// rest by the key's place.
uint16_t AltChord(const SDL_Keysym& keysym)
{
    // SDL reports letter keys by their lower-case keycode even with Shift held, so one range
    // covers both cases.
    SDL_Keycode sym = keysym.sym;
    if (sym >= 'a' && sym <= 'z')
        return EventDriver::AltCode(static_cast<char>(sym));
    SDL_Scancode s = keysym.scancode;
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9)
        return EventDriver::AltCode(static_cast<char>('1' + (s - SDL_SCANCODE_1)));
    // SDL places 0 after 9, so the '1' + offset formula above would give ':' for it.
    if (s == SDL_SCANCODE_0)
        return EventDriver::AltCode('0');
    if (s == SDL_SCANCODE_MINUS)
        return EventDriver::AltCode('-');
    if (s == SDL_SCANCODE_EQUALS)
        return EventDriver::AltCode('=');
    if (s == SDL_SCANCODE_SPACE)
        return 0x3920;
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) // a letter key the layout gives no Latin letter
        return static_cast<uint16_t>(KeyMap::ScanCode(s) << 8);
    uint8_t scan = KeyMap::ScanCode(s);
    return scan ? static_cast<uint16_t>(scan << 8) : 0;
}

// The chord a key makes with Ctrl: letters give their control character.
uint16_t CtrlChord(const SDL_Keysym& keysym)
{
    SDL_Keycode sym = keysym.sym;
    // The low byte becomes the letter's place in the alphabet: 'c' gives 3, 'z' gives 26.
    if (sym >= 'a' && sym <= 'z')
        return static_cast<uint16_t>(EventDriver::AltCode(static_cast<char>(sym)) | (sym - 'a' + 1));
    switch (keysym.scancode) {
    case SDL_SCANCODE_LEFTBRACKET: return 0x1A1B;
    case SDL_SCANCODE_RIGHTBRACKET: return 0x1B1D;
    case SDL_SCANCODE_BACKSLASH: return 0x2B1C;
    case SDL_SCANCODE_MINUS: return 0x0C1F;
    // The low byte is 0 but the word is not, so KeyDown, which tests the whole code, still
    // delivers this key.
    case SDL_SCANCODE_2: return 0x0300;
    case SDL_SCANCODE_6: return 0x071E;
    case SDL_SCANCODE_SPACE: return 0x3920;
    // KeyDown produces no key for 0, yet still drops any text that follows.
    default: return 0;
    }
}

} // namespace

uint8_t KeyMap::ScanCode(SDL_Scancode s)
{
    // Indexed alphabetically, as SDL numbers its letter keys, while the values follow the keyboard
    // rows: Q is index 16 and gives 0x10.
    static constexpr uint8_t Letters[26] = {
        0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
        0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
    };
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z)
        return Letters[s - SDL_SCANCODE_A];
    // SDL numbers these keys 1 to 9 and then 0, so 0 gives 0x02 + 9 = 0x0B.
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_0)
        return static_cast<uint8_t>(0x02 + (s - SDL_SCANCODE_1));
    switch (s) {
    case SDL_SCANCODE_MINUS: return 0x0C;
    case SDL_SCANCODE_EQUALS: return 0x0D;
    case SDL_SCANCODE_LEFTBRACKET: return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET: return 0x1B;
    case SDL_SCANCODE_SEMICOLON: return 0x27;
    case SDL_SCANCODE_APOSTROPHE: return 0x28;
    case SDL_SCANCODE_GRAVE: return 0x29;
    case SDL_SCANCODE_BACKSLASH: return 0x2B;
    case SDL_SCANCODE_COMMA: return 0x33;
    case SDL_SCANCODE_PERIOD: return 0x34;
    case SDL_SCANCODE_SLASH: return 0x35;
    case SDL_SCANCODE_SPACE: return 0x39;
    case SDL_SCANCODE_NONUSBACKSLASH: return 0x56;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x37;
    case SDL_SCANCODE_KP_MINUS: return 0x4A;
    case SDL_SCANCODE_KP_PLUS: return 0x4E;
    case SDL_SCANCODE_KP_DIVIDE: return 0x35;
    case SDL_SCANCODE_KP_7: return 0x47;
    case SDL_SCANCODE_KP_8: return 0x48;
    case SDL_SCANCODE_KP_9: return 0x49;
    case SDL_SCANCODE_KP_4: return 0x4B;
    case SDL_SCANCODE_KP_5: return 0x4C;
    case SDL_SCANCODE_KP_6: return 0x4D;
    case SDL_SCANCODE_KP_1: return 0x4F;
    case SDL_SCANCODE_KP_2: return 0x50;
    case SDL_SCANCODE_KP_3: return 0x51;
    case SDL_SCANCODE_KP_0: return 0x52;
    case SDL_SCANCODE_KP_PERIOD: return 0x53;
    // Unknown key: AltChord then gives no chord, and Text falls back to ScanOfAscii.
    default: return 0;
    }
}

std::vector<KeyMap::Key> KeyMap::Translate(const SDL_Event& event)
{
    std::vector<Key> keys;
    switch (event.type) {
    case SDL_KEYDOWN:
        FlushAltGr(keys);
        FollowAlt(event.key);
        mod_ = event.key.keysym.mod;
        shift_ = ShiftByte(mod_);
        for (const Key& k : KeyDown(event.key))
            keys.push_back(k);
        break;
    case SDL_KEYUP:
        FlushAltGr(keys);
        FollowAlt(event.key);
        mod_ = event.key.keysym.mod;
        shift_ = ShiftByte(mod_);
        break;
    case SDL_TEXTINPUT: keys = Text(event.text.text); break;
    default: break;
    }
    if (!keys.empty())
        InputDelivered();
    return keys;
}

void KeyMap::TakenByWindow(const SDL_Event& event)
{
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP)
        FollowAlt(event.key);
}

void KeyMap::Interrupt()
{
    if (alt_ == AltPress::Alone)
        alt_ = AltPress::Used;
}

void KeyMap::InputDelivered()
{
    altKept_ = 0;
    if (alt_ != AltPress::None)
        altSeen_ = true;
}

// An Alt held when the keyboard goes was used for the switch (Alt-Tab): unless the
// program has had input since its press, it stays held for the program.
void KeyMap::Reset()
{
    if ((shift_ & ShiftAlt) && !altSeen_)
        altKept_ = ShiftAlt;
    shift_ &= 0x60; // the lock states stay
    mod_ &= KMOD_NUM | KMOD_CAPS;
    pendingScan_ = 0;
    dropText_ = false;
    altGrPending_ = false;
    held_.reset();
    alt_ = AltPress::None;
    altSeen_ = false;
    altFromElsewhere_ = false;
}

// SDL may tell of an Alt held on the keyboard's return by a press of its own,
// before or after this: either way that press is no lone Alt.
void KeyMap::FocusGained(uint16_t mod)
{
    if (!(mod & KMOD_ALT))
        return;
    if (alt_ == AltPress::None)
        altFromElsewhere_ = true;
    else
        alt_ = AltPress::Used;
}

// The state of the lone Alt through one key event.
void KeyMap::FollowAlt(const SDL_KeyboardEvent& key)
{
    const SDL_Scancode scancode = key.keysym.scancode;
    const bool isAlt = scancode == SDL_SCANCODE_LALT || scancode == SDL_SCANCODE_RALT;
    if (key.type == SDL_KEYUP) {
        if (!isAlt)
            held_.reset(scancode);
        else if (!(key.keysym.mod & KMOD_ALT)) // the last Alt key went up
            AltReleased();
        return;
    }
    if (key.repeat)
        return;
    if (!isAlt) {
        held_.set(scancode);
        if (alt_ == AltPress::Alone)
            alt_ = AltPress::Used;
        return;
    }
    if (alt_ != AltPress::None) { // the other Alt key as well
        alt_ = AltPress::Used;
        return;
    }
    const bool othersHeld = held_.any() || (key.keysym.mod & (KMOD_SHIFT | KMOD_CTRL | KMOD_GUI)) != 0;
    alt_ = othersHeld || altFromElsewhere_ ? AltPress::Used : AltPress::Alone;
    altFromElsewhere_ = false;
    altSeen_ = false;
    altKept_ = 0; // the Alt held now stands in for the kept one
}

void KeyMap::AltReleased()
{
    if (alt_ == AltPress::Used && !altSeen_)
        altKept_ = ShiftAlt;
    alt_ = AltPress::None;
    altSeen_ = false;
    altFromElsewhere_ = false;
}

// A right-Alt chord whose text never came was a chord after all.
void KeyMap::FlushAltGr(std::vector<Key>& keys)
{
    if (!altGrPending_)
        return;
    altGrPending_ = false;
    // A chord of 0 means the key has no Alt code, and nothing is reported.
    if (altGrChord_)
        keys.push_back(Key{altGrChord_, shift_});
}

std::vector<KeyMap::Key> KeyMap::KeyDown(const SDL_KeyboardEvent& key)
{
    const SDL_Keysym& keysym = key.keysym;
    if (IsModifierKey(keysym.scancode))
        return {};
    pendingScan_ = 0;
    dropText_ = false;
    uint16_t mod = keysym.mod;
    bool leftAlt = (mod & KMOD_LALT) != 0;
    bool rightAlt = (mod & KMOD_RALT) != 0 && !(mod & KMOD_MODE);
    bool ctrl = (mod & KMOD_CTRL) != 0;
    bool shifted = (mod & KMOD_SHIFT) != 0;

    const SpecialKey* special = Find(std::begin(SpecialKeys), std::end(SpecialKeys), keysym.scancode);
    if (!special && IsKeypadCursorKey(keysym.scancode) && !(mod & KMOD_NUM))
        special = Find(std::begin(KeypadKeys), std::end(KeypadKeys), keysym.scancode);
    if (special) {
        uint16_t code = leftAlt || rightAlt ? special->Alt
                        : ctrl              ? special->Ctrl
                        : shifted           ? special->Shifted
                                            : special->Plain;
        dropText_ = true;
        if (!code)
            return {};
        return {Key{code, shift_}};
    }

    if (leftAlt || (rightAlt && ctrl)) {
        dropText_ = true;
        uint16_t code = AltChord(keysym);
        return code ? std::vector<Key>{Key{code, shift_}} : std::vector<Key>{};
    }
    if (ctrl) {
        dropText_ = true;
        uint16_t code = CtrlChord(keysym);
        return code ? std::vector<Key>{Key{code, shift_}} : std::vector<Key>{};
    }
    if (rightAlt) {
        // Decided by the text that follows (or does not).
        altGrPending_ = true;
        altGrChord_ = AltChord(keysym);
        altGrScan_ = ScanCode(keysym.scancode);
        altGrSym_ = keysym.sym;
        return {};
    }
    // A key that types a character: its code comes with the text.
    pendingScan_ = ScanCode(keysym.scancode);
    return {};
}

std::vector<KeyMap::Key> KeyMap::Text(const char* utf8)
{
    std::vector<Key> keys;
    std::vector<char32_t> characters = CodePoints(utf8);
    uint8_t scan = pendingScan_;
    if (altGrPending_) {
        altGrPending_ = false;
        bool sameAsKey =
            characters.size() == 1 && altGrSym_ < 0x80 && LowerAscii(characters[0]) == static_cast<char32_t>(altGrSym_);
        if (sameAsKey) { // the desktop ignored right Alt: it was an Alt chord
            if (altGrChord_)
                keys.push_back(Key{altGrChord_, shift_});
            return keys;
        }
        scan = altGrScan_;
    } else if (dropText_ || (mod_ & (KMOD_LALT | KMOD_CTRL))) {
        dropText_ = false;
        return keys;
    }
    pendingScan_ = 0;
    for (char32_t c : characters) {
        int byte = UnicodeToKamenicky(c);
        if (byte < 0x20 || byte == 0x7F)
            continue; // no character of the code page, or a control
        uint8_t keyScan = scan ? scan : ScanOfAscii(c);
        keys.push_back(Key{static_cast<uint16_t>(keyScan << 8 | byte), shift_});
        scan = 0; // further characters of one text event came from no key of their own
    }
    return keys;
}
