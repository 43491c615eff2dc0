// Test support for the real-window tests: an X server of the test's own (Xvfb on a
// free display number), with or without a window manager (openbox), and what a
// user and the other programs of a desktop do to the program's window there: cover
// it with a window of another program and take that away, minimise and restore
// it, resize it, press its close button; and what the screen shows where it is, as
// the user sees it (the root window's pixels). Xlib stays inside XDesktop.cpp.
//
// ChildProgram runs the program under test on that display and ends it at the end.
#pragma once

#include "tests/support/ChildProcess.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Pixels as 0xRRGGBB, row by row.
struct ScreenPicture {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;

    bool Empty() const { return Pixels.empty(); }
    uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
    bool operator==(const ScreenPicture&) const = default;
    // The rows from `top` to `bottom` (inclusive) only.
    ScreenPicture Rows(int top, int bottom) const;
    bool WritePng(const std::string& path) const;
};

// A window and where it is on the screen now.
struct ScreenWindow {
    unsigned long Id = 0;
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    bool Found() const { return Id != 0; }
};

class XDesktop {
public:
    enum class Manager { Absent, Openbox };

    XDesktop();
    ~XDesktop();
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    // Whether Xvfb (and the window manager) are installed.
    static bool Available(Manager manager);
    // Starts the server (1024 x 768, 24 bits) and the window manager, and connects.
    // False when one of them did not come up; Problem() says which.
    bool Start(Manager manager);
    const std::string& Problem() const { return problem_; }
    const std::string& DisplayName() const { return display_; }

    // The viewable window of that title (a program's top-level window, inside the
    // window manager's frame if there is one), looked for until the limit.
    ScreenWindow WaitForWindow(const std::string& title, int limitMs);
    // Where the window is now (its size too).
    ScreenWindow Locate(unsigned long window);
    // What the screen shows where the window is.
    ScreenPicture Grab(const ScreenWindow& window);

    // A window of another program over it, in one colour, until Uncover.
    void Cover(const ScreenWindow& window, uint32_t rgb);
    void Uncover();
    // The window manager's close: WM_DELETE_WINDOW to the program.
    void Close(const ScreenWindow& window);
    // To the window manager: minimise (iconify), and back (map and activate); each
    // waits, up to the limit, until the window is off the screen or on it again.
    bool Minimise(const ScreenWindow& window, int limitMs);
    bool Restore(const ScreenWindow& window, int limitMs);
    // A new size, as the window system gives it (without a window manager).
    void Resize(const ScreenWindow& window, int width, int height);

    // Runs a program (xdotool) on this display; its exit code.
    int Run(const std::vector<std::string>& args);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string display_;
    std::string problem_;
};

// The program under test in a process of its own, on the test's display, in a
// working directory, with its output in out.txt and err.txt there; ended (SIGTERM,
// as often as it takes, then SIGKILL) when the object goes.
class ChildProgram {
public:
    ChildProgram() = default;
    ~ChildProgram() { Stop(); }
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    bool Start(const std::vector<std::string>& args, const std::string& directory,
               const std::map<std::string, std::string>& environment);
    bool Running();
    // Ends it; its exit code, or -1 when a signal ended it.
    int Stop();

private:
    testsupport::ChildProcess process_;
};

// Calls `done` every few milliseconds until it holds or the limit passes; the time
// it took, or nothing after the limit.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
               std::chrono::milliseconds* took = nullptr);
