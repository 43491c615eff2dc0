// The keyboard and mouse driver of the kit. The display (or a test) feeds it the
// way the keyboard interrupt and the mouse driver's callback fed the DOS program:
// keys into a queue, the mouse position and buttons into the current state, and
// every button change into a 16-entry ring with its BIOS tick stamp. The kit takes
// events out in the main loop; Wait blocks in the OS until there is something.
#include "platform/display/EventDriver.h"

#include "platform/Clock.h"
#include "platform/display/Display.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <mutex>

namespace {

constexpr uint16_t AltXCode = 0x2D00;

// An auto-repeat event comes half a second after the press, then about every tick.
constexpr uint64_t AutoRepeatDelayMs = 500;
constexpr uint64_t AutoRepeatIntervalMs = 55;
// Two presses of the same button within 8 ticks on (almost) one spot are a double click.
constexpr uint32_t DoubleClickTicks = 8;
constexpr int DoubleClickDistance = 2;

struct KeyEntry {
    uint16_t Code;
    uint8_t Shift;
};

// One entry of the ring of button changes, as the mouse callback recorded it.
struct MouseChange {
    uint32_t Ticks;
    uint8_t Buttons;
    int16_t X;
    int16_t Y;
};

int Clamp(int value, int low, int high)
{
    return value < low ? low : value > high ? high : value;
}

} // namespace

struct EventDriver::Impl {
    mutable std::mutex Lock;
    std::condition_variable Input; // waits without a display
    Display* Screen = nullptr;

    // Keyboard.
    std::deque<KeyEntry> Keys;
    uint8_t Shift = 0;

    // Mouse as the callback sees it.
    int X = 0;
    int Y = 0;
    uint8_t Buttons = 0;
    std::array<MouseChange, MouseRingSize> Ring{};
    int RingHead = 0;
    int RingCount = 0;
    int MinX = 0, MaxX = 639, MinY = 0, MaxY = 479;
    int MickeysX = 8, MickeysY = 16;
    int RemainderX = 0, RemainderY = 0; // motion below a pixel, in mickeys * 8

    // Mouse as the events have reported it.
    int ReportedX = 0;
    int ReportedY = 0;
    uint8_t ReportedButtons = 0;
    uint64_t NextAutoMs = 0;
    uint32_t LastDownTicks = 0;
    uint8_t LastDownButtons = 0;
    int LastDownX = -100, LastDownY = -100;
    bool HaveLastDown = false;

    // Pointer.
    int HideCount = 1;
    PointerShape Shape = PointerShape::Arrow;

    // Waiting.
    int64_t WakeAtMs = -1;
    bool Activity = false; // input that is no event (shift changes, wakes) since the last Wait
    QuitReason Quit = QuitReason::None;
    bool QuitInsisted = false; // the end comes without a question

    bool MouseEventDueLocked(uint64_t nowMs) const
    {
        return RingCount > 0 || X != ReportedX || Y != ReportedY || Buttons != ReportedButtons ||
               (ReportedButtons != 0 && nowMs >= NextAutoMs);
    }
    bool PendingLocked(uint64_t nowMs) const { return !Keys.empty() || MouseEventDueLocked(nowMs); }

    void MoveToLocked(int x, int y)
    {
        X = Clamp(x, MinX, MaxX);
        Y = Clamp(y, MinY, MaxY);
    }

    // The mouse callback's work on a change of the buttons: full ring, entry dropped.
    void RecordButtonsLocked(uint8_t buttons)
    {
        if (buttons == Buttons)
            return;
        Buttons = buttons;
        if (RingCount == MouseRingSize)
            return;
        MouseChange& entry = Ring[(RingHead + RingCount) % MouseRingSize];
        entry = MouseChange{BiosTicksNow(), buttons, static_cast<int16_t>(X), static_cast<int16_t>(Y)};
        ++RingCount;
    }

    void ReportChangeLocked(MouseRecord& record, const MouseChange& change, uint64_t nowMs)
    {
        bool pressed = (change.Buttons & ~ReportedButtons) != 0;
        record.What = pressed ? EvMouseDown : EvMouseUp;
        record.Buttons = change.Buttons;
        record.X = change.X;
        record.Y = change.Y;
        record.Ticks = change.Ticks;
        record.Double = false;
        if (pressed) {
            record.Double = HaveLastDown && change.Buttons == LastDownButtons && change.Ticks >= LastDownTicks &&
                            change.Ticks - LastDownTicks <= DoubleClickTicks &&
                            std::abs(change.X - LastDownX) <= DoubleClickDistance &&
                            std::abs(change.Y - LastDownY) <= DoubleClickDistance;
            // A double click ends the pair: a third press starts a new one.
            HaveLastDown = !record.Double;
            LastDownTicks = change.Ticks;
            LastDownButtons = change.Buttons;
            LastDownX = change.X;
            LastDownY = change.Y;
            NextAutoMs = nowMs + AutoRepeatDelayMs;
        }
        ReportedButtons = change.Buttons;
        ReportedX = change.X;
        ReportedY = change.Y;
    }
};

EventDriver::EventDriver() : impl_(std::make_unique<Impl>()) {}

// Every look at the input also keeps the window alive: a program busy in a loop
// (a progress bar moving) still gets its pictures shown, at the display's pace.
void EventDriver::Poll() const
{
    if (Display* display = AttachedDisplay()) {
        display->PumpInput();
        display->Present(false);
    }
}

// A driver that goes with its display attached takes its pause service along.
EventDriver::~EventDriver()
{
    if (AttachedDisplay())
        SetPauseService(nullptr);
}

// --- keyboard ----------------------------------------------------------------------

bool EventDriver::GetKey(uint16_t& code, uint8_t& shift)
{
    Poll();
    std::lock_guard lock(impl_->Lock);
    if (impl_->Keys.empty())
        return false;
    code = impl_->Keys.front().Code;
    shift = impl_->Keys.front().Shift;
    impl_->Keys.pop_front();
    return true;
}

bool EventDriver::PeekKey(uint16_t& code, uint8_t& shift) const
{
    Poll();
    std::lock_guard lock(impl_->Lock);
    if (impl_->Keys.empty())
        return false;
    code = impl_->Keys.front().Code;
    shift = impl_->Keys.front().Shift;
    return true;
}

bool EventDriver::RemoveKey(uint16_t code)
{
    Poll();
    std::lock_guard lock(impl_->Lock);
    auto found =
        std::find_if(impl_->Keys.begin(), impl_->Keys.end(), [code](const KeyEntry& k) { return k.Code == code; });
    if (found == impl_->Keys.end())
        return false;
    impl_->Keys.erase(found);
    return true;
}

uint8_t EventDriver::ShiftState() const
{
    std::lock_guard lock(impl_->Lock);
    return impl_->Shift;
}

void EventDriver::FlushKeyboard()
{
    Poll();
    std::lock_guard lock(impl_->Lock);
    impl_->Keys.clear();
}

// Alt with a letter gives the letter's scan code and no character; Alt with a digit
// has codes of its own (Alt-1 7800h .. Alt-9 8000h, Alt-0 8100h).
uint16_t EventDriver::AltCode(char letterOrDigit)
{
    static constexpr uint8_t LetterScan[26] = {
        0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, // A-M
        0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, // N-Z
    };
    char c = letterOrDigit;
    if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z')
        return static_cast<uint16_t>(LetterScan[c - 'A'] << 8);
    if (c >= '1' && c <= '9')
        return static_cast<uint16_t>((0x78 + (c - '1')) << 8);
    if (c == '0')
        return 0x8100;
    if (c == '-')
        return 0x8200;
    if (c == '=')
        return 0x8300;
    return 0;
}

// --- mouse -------------------------------------------------------------------------

bool EventDriver::GetMouse(MouseRecord& record)
{
    Poll();
    uint64_t now = TheClock().NowMs();
    std::lock_guard lock(impl_->Lock);
    Impl& d = *impl_;
    if (d.RingCount > 0) {
        MouseChange change = d.Ring[d.RingHead];
        d.RingHead = (d.RingHead + 1) % MouseRingSize;
        --d.RingCount;
        if (change.Buttons != d.ReportedButtons) {
            d.ReportChangeLocked(record, change, now);
            return true;
        }
    }
    if (d.RingCount == 0 && d.Buttons != d.ReportedButtons) {
        // Changes were dropped on a full ring: report the buttons as they are now, so
        // that a lost release cannot leave a button held for ever.
        MouseChange now_state{BiosTicksNow(), d.Buttons, static_cast<int16_t>(d.X), static_cast<int16_t>(d.Y)};
        d.ReportChangeLocked(record, now_state, now);
        return true;
    }
    record.Buttons = d.ReportedButtons;
    record.Double = false;
    record.Ticks = BiosTicksNow();
    if (d.X != d.ReportedX || d.Y != d.ReportedY) {
        d.ReportedX = d.X;
        d.ReportedY = d.Y;
        record.What = EvMouseMove;
        record.X = static_cast<int16_t>(d.X);
        record.Y = static_cast<int16_t>(d.Y);
        return true;
    }
    if (d.ReportedButtons != 0 && now >= d.NextAutoMs) {
        // Late polls do not catch up with a burst: the next one is an interval away.
        d.NextAutoMs = now + AutoRepeatIntervalMs;
        record.What = EvMouseAuto;
        record.X = static_cast<int16_t>(d.X);
        record.Y = static_cast<int16_t>(d.Y);
        return true;
    }
    return false;
}

int EventDriver::MouseX() const
{
    std::lock_guard lock(impl_->Lock);
    return impl_->X;
}

int EventDriver::MouseY() const
{
    std::lock_guard lock(impl_->Lock);
    return impl_->Y;
}

uint8_t EventDriver::MouseButtons() const
{
    std::lock_guard lock(impl_->Lock);
    return impl_->Buttons;
}

// Like the mouse driver: show never takes the count below zero (visible).
void EventDriver::ShowPointer()
{
    std::lock_guard lock(impl_->Lock);
    if (impl_->HideCount > 0)
        --impl_->HideCount;
}

void EventDriver::HidePointer()
{
    std::lock_guard lock(impl_->Lock);
    ++impl_->HideCount;
}

bool EventDriver::PointerVisible() const
{
    std::lock_guard lock(impl_->Lock);
    return impl_->HideCount == 0;
}

int EventDriver::PointerHideCount() const
{
    std::lock_guard lock(impl_->Lock);
    return impl_->HideCount;
}

void EventDriver::SetPointerShape(PointerShape shape)
{
    std::lock_guard lock(impl_->Lock);
    impl_->Shape = shape;
}

PointerShape EventDriver::CurrentPointerShape() const
{
    std::lock_guard lock(impl_->Lock);
    return impl_->Shape;
}

// The program moves the pointer itself: that is no motion to report as an event.
void EventDriver::SetPointerPosition(int x, int y)
{
    int px, py;
    {
        std::lock_guard lock(impl_->Lock);
        impl_->MoveToLocked(x, y);
        impl_->ReportedX = px = impl_->X;
        impl_->ReportedY = py = impl_->Y;
    }
    if (Display* display = AttachedDisplay())
        display->WarpPointer(px, py);
}

void EventDriver::SetRangeX(int minX, int maxX)
{
    std::lock_guard lock(impl_->Lock);
    impl_->MinX = std::min(minX, maxX);
    impl_->MaxX = std::max(minX, maxX);
    impl_->MoveToLocked(impl_->X, impl_->Y);
}

void EventDriver::SetRangeY(int minY, int maxY)
{
    std::lock_guard lock(impl_->Lock);
    impl_->MinY = std::min(minY, maxY);
    impl_->MaxY = std::max(minY, maxY);
    impl_->MoveToLocked(impl_->X, impl_->Y);
}

void EventDriver::SetMickeys(int horizontal, int vertical)
{
    std::lock_guard lock(impl_->Lock);
    impl_->MickeysX = std::max(1, horizontal);
    impl_->MickeysY = std::max(1, vertical);
    impl_->RemainderX = impl_->RemainderY = 0;
}

void EventDriver::GetMickeys(int& horizontal, int& vertical) const
{
    std::lock_guard lock(impl_->Lock);
    horizontal = impl_->MickeysX;
    vertical = impl_->MickeysY;
}

// --- waiting -----------------------------------------------------------------------

void EventDriver::ScheduleWake(uint32_t ms)
{
    int64_t at = static_cast<int64_t>(TheClock().NowMs()) + ms;
    std::lock_guard lock(impl_->Lock);
    if (impl_->WakeAtMs < 0 || at < impl_->WakeAtMs)
        impl_->WakeAtMs = at;
}

void EventDriver::Wait()
{
    Display* display = AttachedDisplay();
    if (display) {
        display->PumpInput();
        display->Present(true); // the user sees the latest picture while we wait
    }
    Clock& clock = TheClock();
    for (;;) {
        uint64_t now = clock.NowMs();
        int64_t deadline = -1;
        {
            std::unique_lock lock(impl_->Lock);
            Impl& d = *impl_;
            if (d.PendingLocked(now) || d.Activity) {
                d.Activity = false;
                d.WakeAtMs = -1;
                return;
            }
            deadline = d.WakeAtMs;
            if (d.ReportedButtons != 0) {
                int64_t autoAt = static_cast<int64_t>(d.NextAutoMs);
                deadline = deadline < 0 ? autoAt : std::min(deadline, autoAt);
            }
            if (deadline >= 0 && static_cast<int64_t>(now) >= deadline) {
                d.WakeAtMs = -1;
                return;
            }
            if (clock.IsVirtual() && deadline >= 0) {
                // Tests do not sleep: the virtual time jumps to the wake.
                lock.unlock();
                clock.DelayMs(static_cast<uint32_t>(deadline - static_cast<int64_t>(now)));
                continue;
            }
            if (!display) {
                if (deadline < 0)
                    d.Input.wait(lock);
                else
                    d.Input.wait_for(lock, std::chrono::milliseconds(deadline - static_cast<int64_t>(now)));
                continue;
            }
        }
        display->WaitInput(deadline < 0 ? -1 : static_cast<int>(deadline - static_cast<int64_t>(now)));
    }
}

void EventDriver::PauseUntil(uint64_t untilMs)
{
    Display* display = AttachedDisplay();
    if (display) {
        display->PumpInput();
        display->Present(true);
    }
    Clock& clock = TheClock();
    for (uint64_t now = clock.NowMs(); now < untilMs; now = clock.NowMs()) {
        const uint64_t left = untilMs - now;
        if (!display || clock.IsVirtual()) {
            clock.DelayMs(static_cast<uint32_t>(std::min<uint64_t>(left, UINT32_MAX)));
            continue;
        }
        // Input ends the display's wait, not the pause: the rest is waited for again.
        display->WaitInput(static_cast<int>(std::min<uint64_t>(left, INT32_MAX)));
        display->Present(false);
    }
}

bool EventDriver::InputPending() const
{
    Poll();
    uint64_t now = TheClock().NowMs();
    std::lock_guard lock(impl_->Lock);
    return impl_->PendingLocked(now);
}

void EventDriver::Wake()
{
    {
        std::lock_guard lock(impl_->Lock);
        impl_->Activity = true;
    }
    Notify();
}

// Keys and mouse changes end a Wait by being pending; this only rouses it.
void EventDriver::Notify()
{
    Display* display = nullptr;
    {
        std::lock_guard lock(impl_->Lock);
        impl_->Input.notify_all();
        display = impl_->Screen;
    }
    if (display)
        display->Wake();
}

// --- injection and feed ------------------------------------------------------------

void EventDriver::InjectKey(uint16_t code, uint8_t shift)
{
    {
        std::lock_guard lock(impl_->Lock);
        impl_->Keys.push_back(KeyEntry{code, shift});
    }
    Notify();
}

void EventDriver::FeedKey(uint16_t code, uint8_t shift)
{
    {
        std::lock_guard lock(impl_->Lock);
        if (impl_->Keys.size() >= static_cast<size_t>(KeyBufferSize))
            return;
        impl_->Keys.push_back(KeyEntry{code, shift});
    }
    Notify();
}

void EventDriver::InjectMouse(uint8_t buttons, int x, int y)
{
    {
        std::lock_guard lock(impl_->Lock);
        int oldX = impl_->X, oldY = impl_->Y;
        uint8_t oldButtons = impl_->Buttons;
        impl_->MoveToLocked(x, y);
        impl_->RecordButtonsLocked(buttons);
        if (impl_->X == oldX && impl_->Y == oldY && impl_->Buttons == oldButtons)
            return;
    }
    Notify();
}

void EventDriver::InjectMouseMotion(int dxMickeys, int dyMickeys)
{
    {
        std::lock_guard lock(impl_->Lock);
        Impl& d = *impl_;
        // pixels = mickeys * 8 / (mickeys per 8 pixels); the rest waits for more motion.
        int totalX = d.RemainderX + dxMickeys * 8;
        int totalY = d.RemainderY + dyMickeys * 8;
        int dx = totalX / d.MickeysX;
        int dy = totalY / d.MickeysY;
        d.RemainderX = totalX - dx * d.MickeysX;
        d.RemainderY = totalY - dy * d.MickeysY;
        int oldX = d.X, oldY = d.Y;
        d.MoveToLocked(d.X + dx, d.Y + dy);
        if (d.X == oldX && d.Y == oldY)
            return;
    }
    Notify();
}

void EventDriver::SetShiftState(uint8_t shift)
{
    {
        std::lock_guard lock(impl_->Lock);
        if (impl_->Shift == shift)
            return;
        impl_->Shift = shift;
    }
    Wake(); // a lone Alt press and release is input to the application
}

void EventDriver::RequestQuit(QuitReason reason)
{
    {
        std::lock_guard lock(impl_->Lock);
        // A window closed while its first close waits for an answer: the user
        // means it (and the program may be too busy to ask).
        if (reason == QuitReason::Signal || impl_->Quit == QuitReason::WindowClosed)
            impl_->QuitInsisted = true;
        if (impl_->Quit == QuitReason::None || reason == QuitReason::Signal)
            impl_->Quit = reason;
        impl_->Keys.push_back(KeyEntry{AltXCode, ShiftAlt});
    }
    Wake();
}

QuitReason EventDriver::QuitRequested() const
{
    Poll();
    std::lock_guard lock(impl_->Lock);
    return impl_->Quit;
}

bool EventDriver::QuitInsisted() const
{
    std::lock_guard lock(impl_->Lock);
    return impl_->QuitInsisted;
}

void EventDriver::ConfirmQuit()
{
    std::lock_guard lock(impl_->Lock);
    if (impl_->Quit != QuitReason::None)
        impl_->QuitInsisted = true;
}

void EventDriver::WithdrawQuit()
{
    std::lock_guard lock(impl_->Lock);
    if (!impl_->QuitInsisted)
        impl_->Quit = QuitReason::None;
}

void EventDriver::AttachDisplay(Display* display)
{
    {
        std::lock_guard lock(impl_->Lock);
        impl_->Screen = display;
    }
    if (display)
        SetPauseService([this](uint64_t untilMs) { PauseUntil(untilMs); });
    else
        SetPauseService(nullptr);
}

Display* EventDriver::AttachedDisplay() const
{
    std::lock_guard lock(impl_->Lock);
    return impl_->Screen;
}

void EventDriver::Reset()
{
    std::lock_guard lock(impl_->Lock);
    Display* display = impl_->Screen;
    Impl& d = *impl_;
    d.Keys.clear();
    d.Shift = 0;
    d.X = d.Y = d.ReportedX = d.ReportedY = 0;
    d.Buttons = d.ReportedButtons = 0;
    d.RingHead = d.RingCount = 0;
    d.MinX = 0, d.MaxX = 639, d.MinY = 0, d.MaxY = 479;
    d.MickeysX = 8, d.MickeysY = 16;
    d.RemainderX = d.RemainderY = 0;
    d.NextAutoMs = 0;
    d.HaveLastDown = false;
    d.HideCount = 1;
    d.Shape = PointerShape::Arrow;
    d.WakeAtMs = -1;
    d.Activity = false;
    d.Quit = QuitReason::None;
    d.QuitInsisted = false;
    d.Screen = display;
}

EventDriver& Events()
{
    static EventDriver driver;
    return driver;
}
