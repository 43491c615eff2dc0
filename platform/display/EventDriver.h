// The keyboard and mouse driver of the kit: BIOS key codes (scan code * 256 +
// character, characters in Kamenický), the BIOS shift-state byte, the 16-entry ring
// of mouse button changes with tick stamps, press/release/move/auto-repeat events,
// the counted pointer hide/show, its shape, position, ranges and speed. Input comes
// from the display (SDL window) or from the injector (tests, demo replay).
#pragma once

#include <cstdint>
#include <memory>

class Display;

// Shift-state bits as the BIOS keeps them.
inline constexpr uint8_t ShiftRight = 0x01;
inline constexpr uint8_t ShiftLeft = 0x02;
inline constexpr uint8_t ShiftCtrl = 0x04;
inline constexpr uint8_t ShiftAlt = 0x08;

// Mouse event kinds, the kit's numbers.
inline constexpr uint16_t EvMouseDown = 0x0001;
inline constexpr uint16_t EvMouseUp = 0x0002;
inline constexpr uint16_t EvMouseMove = 0x0004;
inline constexpr uint16_t EvMouseAuto = 0x0008;

enum class PointerShape : uint8_t { Arrow, Hand, Hourglass, FourWay };

struct MouseRecord {
    uint16_t What = 0;   // one of the EvMouse kinds
    uint8_t Buttons = 0; // 1 left, 2 right
    bool Double = false; // double click (set, never tested by the kit)
    int16_t X = 0;
    int16_t Y = 0;
    uint32_t Ticks = 0; // BIOS tick count: the ring's stamp for press/release, else now
};

// Why the program is asked to end from outside (see EventDriver::RequestQuit).
enum class QuitReason : uint8_t { None, WindowClosed, Signal };

class EventDriver {
public:
    static constexpr int MouseRingSize = 16; // button changes kept until fetched
    static constexpr int KeyBufferSize = 32; // keys kept from the keyboard (FeedKey)

    EventDriver();
    ~EventDriver();
    EventDriver(const EventDriver&) = delete;
    EventDriver& operator=(const EventDriver&) = delete;

    // --- keyboard ----------------------------------------------------------------
    bool GetKey(uint16_t& code, uint8_t& shift); // next key, non-blocking
    uint8_t ShiftState() const;                  // current shift byte
    void FlushKeyboard();
    static uint16_t AltCode(char letterOrDigit); // 0 when it has none
    // Looks at the next key without taking it; RemoveKey takes the first key with
    // this code out of the queue and leaves the others in order.
    bool PeekKey(uint16_t& code, uint8_t& shift) const;
    bool RemoveKey(uint16_t code);

    // --- mouse -------------------------------------------------------------------
    // Next mouse event: a press or release from the ring first, then a move when the
    // position changed, then an auto-repeat while a button is held. Non-blocking.
    bool GetMouse(MouseRecord& record);
    bool MousePresent() const { return true; }
    int MouseX() const;
    int MouseY() const;
    uint8_t MouseButtons() const;
    void ShowPointer(); // counted like the mouse driver: shown when the count is 0
    void HidePointer();
    bool PointerVisible() const;
    int PointerHideCount() const;
    void SetPointerShape(PointerShape shape);
    PointerShape CurrentPointerShape() const;
    void SetPointerPosition(int x, int y); // warps the OS pointer too
    void SetRangeX(int minX, int maxX);
    void SetRangeY(int minY, int maxY);
    void SetMickeys(int horizontal, int vertical); // mickeys per 8 pixels (speed)
    void GetMickeys(int& horizontal, int& vertical) const;

    // --- waiting -----------------------------------------------------------------
    // Asks Wait to return by `ms` from now at the latest (blink, animation, hint timer).
    // The earliest request wins; Wait clears it.
    void ScheduleWake(uint32_t ms);
    // Blocks in the OS until input is pending or the scheduled wake is due (no
    // request: until input). Returns at once when input is pending already.
    void Wait();
    bool InputPending() const;
    // A pause until the clock reads untilMs (the program's DelayMs comes here while
    // a display is attached): what was drawn is shown first, and the window's
    // events are served as they come (a repaint after an expose, the pointer
    // following the hand, the close button as a quit request). Input that arrives
    // stays queued for the program after the pause, which never ends early.
    void PauseUntil(uint64_t untilMs);

    // --- injection (tests, demo replay) and the display's feed -------------------
    // Safe from any thread: each makes a blocked Wait return.
    void InjectKey(uint16_t code, uint8_t shift = 0);
    void InjectMouse(uint8_t buttons, int x, int y); // new button state and position
    void SetShiftState(uint8_t shift);
    // A key from the keyboard: dropped when KeyBufferSize keys are waiting already,
    // so a key held through a long operation does not run on after it.
    void FeedKey(uint16_t code, uint8_t shift);
    // Relative motion in mickeys, scaled by SetMickeys (8 mickeys per 8 pixels moves
    // one pixel per mickey; 4 moves two). Positions from the window (InjectMouse)
    // follow the OS pointer and are not scaled.
    void InjectMouseMotion(int dxMickeys, int dyMickeys);
    // Asks the program to end (window closed, SIGTERM, SIGINT, SIGHUP): sets the reason and
    // queues Alt-X (0x2D00), which the application answers as the user's Alt-X.
    // A signal insists at once; a closed window insists when it is closed again
    // before the program has answered the first close.
    void RequestQuit(QuitReason reason);
    // Looks at the display first, as every look at the input does: a wait that asks
    // only this between its looks at something else (the serial line's) still sees
    // the close button the moment it is pressed, and the window stays painted.
    QuitReason QuitRequested() const;
    // True when the program must end without asking anyone: a signal, a second
    // close, or a close the user confirmed (ConfirmQuit).
    bool QuitInsisted() const;
    // The user's answer to a closed window: confirmed, the request insists;
    // withdrawn, it is gone (a signal's, or a second close's, is never withdrawn).
    void ConfirmQuit();
    void WithdrawQuit();
    // Makes a blocked Wait return without input (any thread).
    void Wake();

    // --- the display -------------------------------------------------------------
    // Wait blocks in the display's OS wait and polls it for input; without a display
    // (tests) Wait blocks on injected input alone. The display must outlive its use.
    // While one is attached, the program's pauses are PauseUntil.
    void AttachDisplay(Display* display);
    Display* AttachedDisplay() const;

    // Back to the state after start: no keys, no mouse changes, pointer hidden once,
    // arrow shape, position (0, 0), ranges of a 640 x 480 screen, no quit request.
    void Reset();

private:
    void Poll() const;
    void Notify();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The program's one event driver.
EventDriver& Events();

// Hides the pointer for the life of the guard: every paint brackets itself with one.
class PointerGuard {
public:
    PointerGuard() { Events().HidePointer(); }
    ~PointerGuard() { Events().ShowPointer(); }
    PointerGuard(const PointerGuard&) = delete;
    PointerGuard& operator=(const PointerGuard&) = delete;
};
