// The display without any window (VEL52_DISPLAY=headless): the framebuffer lives in
// memory only, no SDL video is touched, and waiting blocks in poll() on a wake pipe
// until injected input, a signal or the deadline.
#pragma once

#include "platform/display/Display.h"

class HeadlessDisplay final : public Display {
public:
    HeadlessDisplay();
    ~HeadlessDisplay() override;

    const char* Name() const override { return "headless"; }
    bool OpenScreen(int, int) override { return true; }
    void PumpInput() override;
    void WaitInput(int timeoutMs) override;
    void Wake() override;
    void Present(bool) override {}
    void WarpPointer(int, int) override {}
    void Close() override {}

private:
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
};
