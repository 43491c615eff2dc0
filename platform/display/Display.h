// What shows the framebuffer and brings the user's input: a real SDL window or a
// headless stand-in without any window. The event driver blocks in the display's
// OS wait and polls it for input; the graphics layer opens the screen through it.
#pragma once

#include <memory>
#include <string>

class Display {
public:
    virtual ~Display() = default;

    virtual const char* Name() const = 0; // "sdl" or "headless"
    // Opens or resizes the screen for a framebuffer of this size (the graphics mode
    // hook). False when it cannot be shown: graphics then fail to start.
    virtual bool OpenScreen(int width, int height) = 0;
    // Moves the OS input that is waiting into the event driver; never blocks.
    virtual void PumpInput() = 0;
    // Blocks in the OS until input arrives, Wake is called or timeoutMs passes
    // (-1: no limit). Input that arrives is moved into the event driver.
    virtual void WaitInput(int timeoutMs) = 0;
    // Makes a blocked WaitInput return; safe from any thread.
    virtual void Wake() = 0;
    // Shows the framebuffer and the pointer if either changed since the last time.
    // `urgent` false lets the display skip frames that come too fast (busy loops).
    virtual void Present(bool urgent) = 0;
    virtual void WarpPointer(int x, int y) = 0; // framebuffer pixels
    virtual void Close() = 0;                   // the window goes; input stops
};

// The display VEL52_DISPLAY names: "headless", else the SDL window ("sdl", the default).
std::unique_ptr<Display> CreateDisplay(const std::string& kind);
