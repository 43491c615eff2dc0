// The application's graphics layer: the resource file, the graphics start from the
// command line and the detected adapter, the kit font, the colour scheme and the
// palettes, the screen layout, the mouse, the critical error handler and the GUI
// user interface; F10 and Alt-X, the two end commands and the command shell.
//
// Command-line switches (case-blind, each may start with "-" or "/"; later ones win):
//   MONO, GRAY, COLOR   colour scheme 0, 1, 2 (else chosen from the video mode)
//   GRAPHICMODEn        graphics mode n of the adapter (one digit; no digit gives 0)
//
// Graphics that cannot be started (VEL52_ADAPTER=none, a window that cannot open)
// write "Cannot initialize graphics on this hardware" to standard output and end
// the process with exit code 1.
//
// The window's close button and SIGTERM/SIGINT/SIGHUP arrive as the key Alt-X (the
// event driver queues it) and are answered exactly as the user's Alt-X.
#pragma once

#include "services/GuiUserInterface.h"
#include "shell/Application.h"

#include <cstdint>
#include <string>

class UserInterface;

class GraphicsApplication : public Application {
public:
    static constexpr uint32_t StrNoGraphics = 2050;    // "Cannot initialize graphics on this hardware"
    static constexpr uint32_t StrTypeExit = 2052;      // "Type EXIT to return..."
    static constexpr uint32_t StrNoShellMemory = 2054; // "Not enough memory for\rDos Shell operation."

    GraphicsApplication();
    // Stops the mouse and the critical error handler, destroys the views, stops
    // graphics, releases the font, the drivers and the resource file.
    ~GraphicsApplication() override;

    // --- virtual operations added by GraphicsApplication, in order ------------------------
    // OpenResources of the program's name (ends the program when it cannot be read).
    virtual void InitResource();
    virtual void DoneResource();
    // Registers the kit font of the resource file.
    virtual void InitFonts();
    virtual void DoneFonts();
    // Registers the adapter's modes of the resource file; false when graphics must
    // not be started.
    virtual bool InitDrivers();
    virtual void DoneDrivers();
    // Copies the kit's colour tables (rows 1000-1010 and 1023) of the colour scheme.
    virtual void InitPalettes();
    // Runs the command interpreter in the terminal the program was started from.
    virtual void DosShell();
    // Called for every key event fetched; nothing here.
    virtual void KeyHook(Event& event);

    // --- overrides ------------------------------------------------------------------------
    // F10 posts CmMenu, Alt-X CmQuitKey; CmDosShell runs the shell; CmQuit and
    // CmQuitKey end the main loop.
    void HandleEvent(Event& event) override;

    // --- helpers (also for tests) ---------------------------------------------------------
    // The colour scheme of a BIOS video mode: 0x06, 0x07, 0x11 and others monochrome,
    // 0x0F grey, 0x0A, 0x0E, 0x10, 0x12 colour.
    static uint8_t SchemeForVideoMode(uint8_t videoMode);
    // Reads the command line's switches: the colour scheme (when `colours`) and
    // GraphMode.
    void ScanSwitches(bool colours);
    // The parameter's graphics mode, or -1 when it is no GRAPHICMODE switch.
    static int GraphicModeSwitch(const std::string& parameter);

    // --- fields -----------------------------------------------------------------------
    int16_t GraphMode = -1; // asked on the command line; -1: the adapter's default

protected:
    void Construct() override;
    // The screen layout: the desktop between the menu bar and the status line.
    void LayOutScreen();
    // The start failed: the message on standard output, exit code 1.
    [[noreturn]] void GraphicsFailed();
    // What the shell run reports: 0 when it ran, else the errno of its start.
    int RunShell();
    // The message after a shell that could not run.
    void ReportShellFailure(int error);
    // Stops and starts what the shell needs out of the way: the display, graphics,
    // the font, the drivers and the resource file.
    void StopForShell();
    void RestartAfterShell();

private:
    GuiUserInterface gui_;
    UserInterface* previousUser_ = nullptr;
    bool started_ = false; // graphics and the rest are up (for the destructor)
};
