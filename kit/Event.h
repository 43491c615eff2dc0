// The kit's event record: what happened (a mouse button, a key, a command) and its
// arguments. Its 8-byte stored form is what the self-running demo records, so that
// layout is fixed:
//
//   offset  size  all kinds       mouse kinds      key kind         command kind
//   0       2     What (LE)
//   2       1                     Buttons          KeyCode (LE)     Command (LE)
//   3       1                     Double
//   4       2                     Where.X (LE)     unused (0)       Info (32 bits)
//   6       2                     Where.Y (LE)     unused (0)
//
// In memory the command argument Info is a full pointer kept in a field of its own;
// it cannot survive a file, so the stored form writes 0 there and reading a record
// always gives Info = nullptr (a replayed pointer could point anywhere).
#pragma once

#include "kit/Point.h"
#include "platform/display/EventDriver.h"

#include <array>
#include <cstdint>
#include <span>

// Event kinds (the mouse kinds EvMouseDown 0x0001, EvMouseUp 0x0002, EvMouseMove
// 0x0004 and EvMouseAuto 0x0008 come from the event driver).
inline constexpr uint16_t EvNothing = 0x0000;
inline constexpr uint16_t EvMouse = 0x000F; // any mouse kind
inline constexpr uint16_t EvKeyDown = 0x0010;
inline constexpr uint16_t EvCommand = 0x0100;

// Key codes the kit reacts to: scan code << 8 | character.
inline constexpr uint16_t KbTab = 0x0F09;
inline constexpr uint16_t KbShiftTab = 0x0F00;
inline constexpr uint16_t KbEnter = 0x1C0D;
inline constexpr uint16_t KbCtrlEnter = 0x1C0A;
inline constexpr uint16_t KbEsc = 0x011B;
inline constexpr uint16_t KbBack = 0x0E08;
inline constexpr uint16_t KbHome = 0x4700;
inline constexpr uint16_t KbEnd = 0x4F00;
inline constexpr uint16_t KbPgUp = 0x4900;
inline constexpr uint16_t KbPgDn = 0x5100;
inline constexpr uint16_t KbLeft = 0x4B00;
inline constexpr uint16_t KbRight = 0x4D00;
inline constexpr uint16_t KbUp = 0x4800;
inline constexpr uint16_t KbDown = 0x5000;
inline constexpr uint16_t KbDel = 0x5300;
inline constexpr uint16_t KbF1 = 0x3B00;
inline constexpr uint16_t KbF5 = 0x3F00;
inline constexpr uint16_t KbF6 = 0x4000;
inline constexpr uint16_t KbF10 = 0x4400;
inline constexpr uint16_t KbAltF3 = 0x6A00;
inline constexpr uint16_t KbAltF6 = 0x6D00;
inline constexpr uint16_t KbAltF10 = 0x7100;
inline constexpr uint16_t KbCtrlF5 = 0x6200;
inline constexpr uint16_t KbAltX = 0x2D00;
inline constexpr uint16_t KbAlt0 = 0x8100;

struct Event {
    static constexpr int StoredSize = 8;
    using Stored = std::array<uint8_t, StoredSize>;

    uint16_t What = EvNothing;
    // Mouse kinds.
    uint8_t Buttons = 0; // 1 left, 2 right
    bool Double = false; // set by the event driver; the kit does not test it
    Point Where;
    // Key kind: low byte character, high byte scan code.
    uint16_t KeyCode = 0;
    // Command kind.
    uint16_t Command = 0;
    // The command's pointer argument; ClearEvent stores the clearing view here.
    void* Info = nullptr;

    static Event ForKey(uint16_t keyCode);
    static Event ForCommand(uint16_t command, void* info = nullptr);
    static Event ForMouse(uint16_t what, uint8_t buttons, int x, int y);
    static Event FromMouseRecord(const MouseRecord& record);

    bool IsKey(uint16_t keyCode) const { return What == EvKeyDown && KeyCode == keyCode; }
    bool IsCommand(uint16_t command) const { return What == EvCommand && Command == command; }
    bool IsMouse() const { return (What & EvMouse) != 0; }
    uint8_t CharCode() const { return static_cast<uint8_t>(KeyCode & 0xFF); }
    uint8_t ScanCode() const { return static_cast<uint8_t>(KeyCode >> 8); }

    // The 8-byte record (see the table above).
    Stored ToStored() const;
    static Event FromStored(std::span<const uint8_t, StoredSize> bytes);
};
