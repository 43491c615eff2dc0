// What the settings dialogs and the buffer commands need of the program object: the
// references to the buffer window and to the processor window, the making of the
// processor window, the buffer window's placement, and the application's switch for
// opening the menu with a lone Alt key. The program installs its implementation
// when it starts (tests install their own), so these commands depend on the
// program's state only through this interface.
#pragma once

#include "kit/Rect.h"

#include <memory>
#include <string>

class ListingWindow;
class Window;

class AppServices {
public:
    virtual ~AppServices() = default;

    // The one window that shows the edit buffer, or nullptr while there is none.
    virtual ListingWindow* BufferWindow() const = 0;
    virtual void SetBufferWindow(ListingWindow* window) = 0;

    // The window that names the selected processor, or nullptr.
    virtual Window* ProcessorWindow() const = 0;
    virtual void SetProcessorWindow(Window* window) = 0;
    // Builds (does not insert) the processor window: titled "Selected processor :"
    // (string 11030), showing five spaces and the processor's name.
    virtual std::unique_ptr<Window> CreateProcessorWindow(const std::string& processorName) = 0;

    // Where a new buffer window goes: over the lower part of the desktop, relative
    // to the desktop's corner (InsertWindow moves it by the desktop's origin).
    virtual Rect BufferWindowBounds() const = 0;

    // Bit 0 of the application's options: a lone Alt key opens the menu bar.
    virtual void SetMenuOnAlt(bool on) = 0;
};

// The implementation in use; an assertion fails when none is installed.
AppServices& Services();
void SetAppServices(AppServices* services);
bool HasAppServices();
