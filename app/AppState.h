// The application's state that the commands share, and the one door to it: the
// buffer window and the processor window, the link to the programmer with the port
// the user chose, the Read & write dialog's last choice, whether this start created
// VEL52.CFG, the settings that take effect at once (menu on a lone Alt, the mouse
// speed), and the one step that shows the buffer in its window.
//
// Showing the buffer: BUFFER.TMP is rewritten from the buffer, then the buffer
// window reloads it, or a new one opens over it. A window that is there is always
// raised first, whoever shows the buffer (the buffer commands and Processor > Read
// alike): a window repainted in place under another one would leave the one above
// holding the old pixels as its saved background, and closing that one would put
// them back over the new contents (after Help over the buffer window and a Read,
// closing Help showed the old title again). Raised, the window is painted where
// nothing lies above it, and every saved background stays true.
#pragma once

#include "buffer/Buffer.h"
#include "kit/Rect.h"
#include "link/LinkContext.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class ListingWindow;
class Window;

// The buffer window's placement: over the lower part of the desktop (350 pixels on a
// 480-line screen, 270 otherwise, before a one-pixel shrink), the whole width,
// relative to the desktop's corner except that only the bottom has the desktop's
// top subtracted. Inserting it moves it by the desktop's origin.
Rect BufferWindowBoundsIn(const Rect& desktop, int largestY);

// The mouse speed of the preference: 4 mickeys per 8 pixels (twice as fast) or 8.
uint8_t MouseDivisorFor(bool mouseFaster);

class AppState {
public:
    // What the user is told when BUFFER.TMP cannot be rewritten; the buffer then
    // holds what it held before the command.
    static constexpr const char* BufferDumpFailedText = "Cannot write BUFFER.TMP.\rThe buffer is left as it was.";

    AppState();

    // --- the windows ----------------------------------------------------------------
    // The references are checked against the desktop's windows on every read: a
    // window the desktop has closed by any path is forgotten, never used.
    ListingWindow* BufferWindow() const;
    Window* ProcessorWindow() const;
    // The processor window naming the processor takes the place of the old one
    // (titled "Selected processor :", string 11030); the buffer window stays in
    // front of it. Nothing without a desktop.
    void ShowProcessorWindow(const std::string& processorName);
    // The buffer window taken off the desktop and disposed of.
    void CloseBufferWindow();
    // Both references dropped: an application starts without windows.
    void ForgetWindows();
    // Where a new buffer window goes on the desktop there is now.
    Rect BufferWindowBounds() const;

    // --- showing the buffer (see above) -------------------------------------------------
    // BUFFER.TMP rewritten from the buffer a command has just changed. When it
    // cannot be written the buffer gets `previous` back, which BUFFER.TMP and the
    // window still hold, the user reads BufferDumpFailedText, and the answer is false.
    bool WriteBufferDump(const BufferImage& previous);
    // The buffer window shows BUFFER.TMP under the title: raised, then reloaded;
    // or opened when there is none (refused when a window of that title is open:
    // that one is raised instead).
    void ShowBufferWindow(const std::string& title);
    // Both: the dump, then the window; false (and the window as it was) when the
    // dump could not be written.
    bool ShowBuffer(const std::string& title, const BufferImage& previous);

    // --- the programmer -----------------------------------------------------------------
    // The link over the buffer, talking to the user the program has installed, on
    // the port last chosen: the application takes the configured one when it
    // opens the port, the serial line dialog the one the user picks.
    LinkContext& Link() { return link_; }
    // The port chosen (1 or 2): Config.ComPort and the link's port.
    void ChoosePort(int port);

    // --- settings that take effect at once --------------------------------------------
    // Bit 0 of the application's options: a lone Alt key opens the menu bar.
    void SetMenuOnAlt(bool on);
    // What SetMenuOnAlt acts on: the application sets it to its options bit.
    std::function<void(bool)> MenuOnAltSwitch;
    // The mouse speed of the preference, for the pointer from now on.
    void SetMouseFaster(bool faster);

    // --- fields -----------------------------------------------------------------------
    // True when VEL52.CFG was missing or unreadable at this start and has just been
    // written with defaults.
    bool ConfigCreated = false;
    // The item last chosen in the Read & write dialog; it preselects that item.
    int16_t ReadWriteChoice = 0;

private:
    void OpenBufferWindow(const std::string& title);

    mutable ListingWindow* bufferWindow_ = nullptr;
    mutable Window* processorWindow_ = nullptr;
    LinkContext link_;
};

// The application's one state.
AppState& TheAppState();
