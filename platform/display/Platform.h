// Start and stop of the platform as a whole: the display VEL52_DISPLAY names (the
// SDL window by default, "headless" for none), its hook into the graphics layer,
// the event driver's wait and input, the speaker, SIGINT/SIGTERM/SIGHUP as quit
// requests, and VEL52_SCREENSHOT=FILE.png written at the end. Stop runs at exit
// as well.
#pragma once

class Display;

class Platform {
public:
    // Start before graphics are initialised (InitGraph opens the window through the
    // hook installed here). A second Start while running does nothing.
    static void Start();
    // Tears down in order: screenshot, signals, event driver, graphics hook, speaker,
    // display. Safe to call more than once.
    static void Stop();
    static bool Running();
    static Display* Screen(); // nullptr while stopped

    // RAII for main(): starts on construction, stops on destruction.
    Platform() { Start(); }
    ~Platform() { Stop(); }
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;
};
