// SDL keyboard events to BIOS key codes (scan code * 256 + character, characters in
// Kamenický) and the BIOS shift-state byte. Keys that type a character wait for
// SDL's text event, so the keyboard layout and dead keys of the desktop apply; keys
// with Alt or Ctrl are chords whose codes come from the key alone, and the text SDL
// sends after them ("x" after Alt-X) is dropped.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

class KeyMap {
public:
    struct Key {
        uint16_t Code;
        uint8_t Shift; // the shift byte at the time of the key
        bool operator==(const Key&) const = default;
    };

    // The keys one event gives, usually none or one.
    std::vector<Key> Translate(const SDL_Event& event);
    uint8_t ShiftState() const { return shift_; }
    // The window lost the keyboard: no modifier is held any more.
    void Reset();

    // The PC scan code of a key position (0 when the PC keyboard has none).
    static uint8_t ScanCode(SDL_Scancode scancode);

private:
    std::vector<Key> KeyDown(const SDL_KeyboardEvent& key);
    std::vector<Key> Text(const char* utf8);
    void FlushAltGr(std::vector<Key>& keys);

    uint8_t shift_ = 0;
    uint16_t mod_ = 0;        // SDL modifiers of the last key event
    uint8_t pendingScan_ = 0; // scan code for the character the next text event brings
    bool dropText_ = false;   // the text that follows an Alt or Ctrl chord
    // Right Alt with a character key: AltGr when the text differs from the key's own
    // character (Czech layouts type "@" so), else an Alt chord like left Alt.
    bool altGrPending_ = false;
    uint16_t altGrChord_ = 0;
    uint8_t altGrScan_ = 0;
    SDL_Keycode altGrSym_ = 0;
};
