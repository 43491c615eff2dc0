// The other program of the window bench: on the bench's X server it covers the
// program's window with a window of its own, takes that away again, and measures
// how long the screen shows anything but the program's picture there: the time
// from the expose the X server sends to the program's repaint. Xlib stays in
// ExposeProbe.cpp.
#pragma once

#include <memory>
#include <string>

class ExposeProbe {
public:
    ExposeProbe();
    ~ExposeProbe();
    ExposeProbe(const ExposeProbe&) = delete;
    ExposeProbe& operator=(const ExposeProbe&) = delete;

    // Connects and finds the viewable window of that title, waiting up to the limit.
    bool Find(const std::string& display, const std::string& title, int limitMs);
    // One cover and uncover; the milliseconds until the program's picture is back,
    // or a negative number when it did not come back within the limit.
    double UncoverToRepaintMs(int limitMs);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
