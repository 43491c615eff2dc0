// SDL keyboard events to BIOS key codes (scan code * 256 + character, characters in
// Kamenický) and the BIOS shift-state byte. Keys that type a character wait for
// SDL's text event, so the keyboard layout and dead keys of the desktop apply; keys
// with Alt or Ctrl are chords whose codes come from the key alone, and the text SDL
// sends after them ("x" after Alt-X) is dropped.
//
// The kit opens the menu bar when the shift byte shows Alt pressed and released
// with no event in between. An Alt used for something the program never sees (the
// window's Alt-Enter, the window manager's Alt-Tab, the focus gone to another
// window) would look just like that; so such an Alt stays held in the shift byte
// the program sees until the next input reaches it, which comes with the byte as
// it is: only a lone Alt (pressed with no other key held, released with no key or
// button pressed in between, the window keeping the keyboard) shows as a release
// with nothing in between.
#pragma once

#include <SDL.h>

#include <bitset>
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
    // The modifiers held now.
    uint8_t ShiftState() const { return shift_; }
    // The shift byte for the program: ShiftState, with Alt still held after an Alt
    // that was used where the program could not see it (above).
    uint8_t ProgramShiftState() const { return shift_ | altKept_; }
    // A key the window takes for itself (Alt-Enter, PrintScreen): no key for the
    // program, but a key pressed while Alt is down all the same.
    void TakenByWindow(const SDL_Event& event);
    // A mouse button went down, or another client grabbed the keyboard or the
    // pointer (a window manager's Alt-Tab): an Alt held now is no lone Alt.
    void Interrupt();
    // A mouse event reached the program: it carries the shift byte as it is.
    void InputDelivered();
    // The window lost the keyboard: no modifier is held any more.
    void Reset();
    // The window got the keyboard back with these modifiers held (an Alt pressed
    // in another window, as in Alt-Tab back, is no lone Alt here).
    void FocusGained(uint16_t mod);

    // The PC scan code of a key position (0 when the PC keyboard has none).
    static uint8_t ScanCode(SDL_Scancode scancode);

private:
    // Whether the Alt held now was pressed alone and nothing came since.
    enum class AltPress : uint8_t { None, Alone, Used };

    std::vector<Key> KeyDown(const SDL_KeyboardEvent& key);
    std::vector<Key> Text(const char* utf8);
    void FlushAltGr(std::vector<Key>& keys);
    void FollowAlt(const SDL_KeyboardEvent& key);
    void AltReleased();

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
    // The lone Alt.
    std::bitset<SDL_NUM_SCANCODES> held_; // keys down, Alt keys aside
    AltPress alt_ = AltPress::None;
    bool altSeen_ = false;          // input reached the program while this Alt was held
    bool altFromElsewhere_ = false; // Alt was held when the keyboard came back
    uint8_t altKept_ = 0;           // ShiftAlt while a used Alt stays held for the program
};
