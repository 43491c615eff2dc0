// Event construction and the 8-byte stored form the demo files keep.
#include "kit/Event.h"

namespace {
// Low byte first whatever the host's byte order: KbEnter, 0x1C0D, is stored as 0D 1C. Writes at
// and at + 1, so at may be 6 at most.
void PutWord(Event::Stored& out, int at, uint16_t value)
{
    out[at] = static_cast<uint8_t>(value & 0xFF);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}

uint16_t GetWord(std::span<const uint8_t, Event::StoredSize> in, int at)
{
    return static_cast<uint16_t>(in[at] | (in[at + 1] << 8));
}
} // namespace

Event Event::ForKey(uint16_t keyCode)
{
    Event e;
    e.What = EvKeyDown;
    e.KeyCode = keyCode;
    return e;
}

Event Event::ForCommand(uint16_t command, void* info)
{
    Event e;
    e.What = EvCommand;
    e.Command = command;
    e.Info = info;
    return e;
}

Event Event::ForMouse(uint16_t what, uint8_t buttons, int x, int y)
{
    Event e;
    e.What = what;
    e.Buttons = buttons;
    e.Where = {x, y};
    return e;
}

Event Event::FromMouseRecord(const MouseRecord& record)
{
    // ForMouse leaves Double false, so it is copied over separately.
    Event e = ForMouse(record.What, record.Buttons, record.X, record.Y);
    e.Double = record.Double;
    return e;
}

Event::Stored Event::ToStored() const
{
    // Starts zeroed, so bytes a kind does not use are written as 0. An Enter key gives 10 00 0D 1C
    // and four zeros.
    Stored out{};
    PutWord(out, 0, What);
    if (IsMouse()) {
        out[2] = Buttons;
        out[3] = Double ? 1 : 0;
        // Only the low 16 bits are kept, so a coordinate survives the round trip only within
        // -32768 to 32767.
        PutWord(out, 4, static_cast<uint16_t>(Where.X));
        PutWord(out, 6, static_cast<uint16_t>(Where.Y));
    } else if (What == EvKeyDown) {
        PutWord(out, 2, KeyCode);
    } else if (What == EvCommand) {
        PutWord(out, 2, Command);
    }
    return out;
}

// A kind that is neither mouse, key nor command keeps just its What; the other fields stay at
// their defaults.
Event Event::FromStored(std::span<const uint8_t, StoredSize> bytes)
{
    Event e;
    e.What = GetWord(bytes, 0);
    if (e.IsMouse()) {
        e.Buttons = bytes[2];
        e.Double = bytes[3] != 0;
        // The signed cast restores negative coordinates: -3 is stored as 0xFFFD and would
        // otherwise read back as 65533.
        e.Where = {static_cast<int16_t>(GetWord(bytes, 4)), static_cast<int16_t>(GetWord(bytes, 6))};
    } else if (e.What == EvKeyDown) {
        e.KeyCode = GetWord(bytes, 2);
    } else if (e.What == EvCommand) {
        e.Command = GetWord(bytes, 2);
    }
    return e;
}
