// The program-wide state that the commands share: whether this start created the
// configuration file, the Read & write dialog's last choice, and the references to
// the buffer window and to the processor window, with the buffer window's placement
// and the helpers that create and refresh it. ProgramState is the program's
// implementation of AppServices (what the settings and buffer commands need).
#pragma once

#include "app/AppServices.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class ChipWindow;
class LinkContext;
class ListingWindow;
class Window;

// True when VEL52.CFG was missing or unreadable at this start and has just been
// written with defaults.
extern bool ConfigCreated;
// The item last chosen in the Read & write dialog; it preselects that item.
extern int16_t ReadWriteChoice;

// The mouse speed of the configuration: 4 (twice as fast) or 8.
uint8_t MouseDivisorFor(bool mouseFaster);

// The buffer window's placement: over the lower part of the desktop (350 pixels on a
// 480-line screen, 270 otherwise, before a one-pixel shrink), the whole width,
// relative to the desktop's corner except that only the bottom has the desktop's
// top subtracted. Inserting it moves it by the desktop's origin.
Rect BufferWindowBoundsIn(const Rect& desktop, int largestY);

class ProgramState final : public AppServices {
public:
    // The references are checked against the desktop's windows on every read: a
    // window the desktop has closed by any path is forgotten, never used.
    ListingWindow* BufferWindow() const override;
    void SetBufferWindow(ListingWindow* window) override;
    Window* ProcessorWindow() const override;
    void SetProcessorWindow(Window* window) override;
    std::unique_ptr<Window> CreateProcessorWindow(const std::string& processorName) override;
    Rect BufferWindowBounds() const override;
    void SetMenuOnAlt(bool on) override;

    // What SetMenuOnAlt acts on: the application sets it to its options bit.
    std::function<void(bool)> MenuOnAltSwitch;

private:
    mutable ListingWindow* bufferWindow_ = nullptr;
    mutable Window* processorWindow_ = nullptr;
};

ProgramState& TheProgramState();

// The program's link to its programmer: over the buffer, talking to the user
// the program has installed, on the configured COM port (read at every call,
// so a changed setting takes effect with the next operation).
LinkContext& ProgramLink();

// Creates the buffer window over BUFFER.TMP with the title at the placement, with
// the desktop windows' colours, remembers it and inserts it into the desktop.
// Returns it, or nullptr when the desktop refused it (a window of that title is
// already open; it has been raised instead).
ListingWindow* CreateBufferWindow(const std::string& title);
