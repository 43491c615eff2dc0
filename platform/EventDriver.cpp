// The keyboard and mouse driver (first cut: queues fed by injection).
#include "platform/EventDriver.h"

#include "platform/Clock.h"

#include <deque>

namespace {
// Keeps keyboard and mouse input in two first-in, first-out queues, filled by the Inject calls and
// emptied by GetKey and GetMouse. The queues, pointer and wake time live in one static State, so
// all EventDriver objects share them. There is no lock, so calls from different threads must not
// overlap. ScheduleWake notes a deadline and Wait sleeps towards it on TheClock.
struct State {
    std::deque<std::pair<uint16_t, uint8_t>> Keys;
    std::deque<MouseRecord> Mouse;
    uint8_t Shift = 0;
    int X = 0, Y = 0;
    uint8_t Buttons = 0;
    int HideCount = 1;
    PointerShape Shape = PointerShape::Arrow;
    int MinX = 0, MaxX = 639, MinY = 0, MaxY = 479;
    int64_t WakeAt = -1;
};
State& S()
{
    static State s;
    return s;
}
int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
} // namespace

bool EventDriver::GetKey(uint16_t& code, uint8_t& shift)
{
    if (S().Keys.empty())
        return false;
    code = S().Keys.front().first;
    shift = S().Keys.front().second;
    S().Keys.pop_front();
    return true;
}
uint8_t EventDriver::ShiftState() const { return S().Shift; }
void EventDriver::FlushKeyboard() { S().Keys.clear(); }
uint16_t EventDriver::AltCode(char) { return 0; }
bool EventDriver::GetMouse(MouseRecord& record)
{
    if (S().Mouse.empty())
        return false;
    record = S().Mouse.front();
    S().Mouse.pop_front();
    return true;
}
int EventDriver::MouseX() const { return S().X; }
int EventDriver::MouseY() const { return S().Y; }
uint8_t EventDriver::MouseButtons() const { return S().Buttons; }
// Hides nest: two HidePointer calls need two of these. At 0 a surplus call is dropped, so the next
// single hide still works.
void EventDriver::ShowPointer() { if (S().HideCount > 0) --S().HideCount; }
void EventDriver::HidePointer() { ++S().HideCount; }
bool EventDriver::PointerVisible() const { return S().HideCount == 0; }
int EventDriver::PointerHideCount() const { return S().HideCount; }
void EventDriver::SetPointerShape(PointerShape shape) { S().Shape = shape; }
PointerShape EventDriver::CurrentPointerShape() const { return S().Shape; }
void EventDriver::SetPointerPosition(int x, int y)
{
    S().X = Clamp(x, S().MinX, S().MaxX);
    S().Y = Clamp(y, S().MinY, S().MaxY);
}
// The pointer itself stays put; the new range takes effect at the next SetPointerPosition.
void EventDriver::SetRangeX(int minX, int maxX) { S().MinX = minX; S().MaxX = maxX; }
void EventDriver::SetRangeY(int minY, int maxY) { S().MinY = minY; S().MaxY = maxY; }
void EventDriver::SetMickeys(int, int) {}
void EventDriver::ScheduleWake(uint32_t ms)
{
    int64_t at = static_cast<int64_t>(TheClock().NowMs()) + ms;
    // The earliest request wins: 500 ms and then 200 ms asked at the same moment leave 200.
    if (S().WakeAt < 0 || at < S().WakeAt)
        S().WakeAt = at;
}
void EventDriver::Wait()
{
    // Queued input or a missing wake time means no sleep at all. The wake time is dropped in
    // either case, so it must be scheduled again before each Wait.
    if (!InputPending() && S().WakeAt >= 0) {
        int64_t now = static_cast<int64_t>(TheClock().NowMs());
        if (S().WakeAt > now)
            TheClock().DelayMs(static_cast<uint32_t>(S().WakeAt - now));
    }
    S().WakeAt = -1;
}
bool EventDriver::InputPending() const { return !S().Keys.empty() || !S().Mouse.empty(); }
void EventDriver::InjectKey(uint16_t code, uint8_t shift) { S().Keys.emplace_back(code, shift); }
void EventDriver::InjectMouse(uint8_t buttons, int x, int y)
{
    // The old buttons must be read before they are overwritten, as the event kind comes from the
    // difference. From 01h to 03h bit 02h is new, so it is a press; back to 01h is a release. A
    // change from 01h to 02h counts as a press only.
    uint8_t old = S().Buttons;
    SetPointerPosition(x, y);
    S().Buttons = buttons;
    MouseRecord r;
    r.What = buttons == old ? EvMouseMove : (buttons & ~old) ? EvMouseDown : EvMouseUp;
    r.Buttons = buttons;
    r.X = static_cast<int16_t>(S().X);
    r.Y = static_cast<int16_t>(S().Y);
    S().Mouse.push_back(r);
}
void EventDriver::SetShiftState(uint8_t shift) { S().Shift = shift; }

EventDriver& Events()
{
    static EventDriver driver;
    return driver;
}
