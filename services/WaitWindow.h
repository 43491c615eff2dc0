// Busy feedback while a long operation runs in the caller's own loop: the wait
// notice ("Wait please ..." with up to three lines of text) and the progress window
// (a title and a bar filling from 0 to 100 per cent). Both are non-modal windows on
// the desktop without icons, and both put the hourglass up while they are open and
// the previous pointer back when they close. Neither runs an event loop. At most one
// of each is open at a time.
#pragma once

#include "kit/Dialog.h"

#include <cstdint>
#include <string>

inline constexpr uint32_t StrWaitTitle = 2150; // "Wait please ..."
inline constexpr uint32_t StrWorking = 2152;   // "Working ..."

class ProgressWindow : public Dialog {
public:
    static constexpr int Width = 224;
    static constexpr int Height = 70;
    static constexpr int MaxTitle = 79;

    explicit ProgressWindow(const std::string& title);

    // The window, the sunken frame of the bar and the part of the bar filled so far.
    void Draw() override;
    // Extends the bar to `percent` (0-100); it never shrinks.
    void Extend(int percent);

    // The bar's frame and its fill area, 2 pixels a per cent.
    Rect BarFrame() const;
    Rect BarArea() const;

    int Progress = 0; // the per cent painted so far

private:
    void FillBar(int from, int to);
};

void OpenWaitNotice(const std::string& text);
void CloseWaitNotice();
void OpenProgress(const std::string& title);
void OpenWorking(); // OpenProgress with "Working ..."
void SetProgress(int percent);
void CloseProgress();

// The open windows, nullptr when closed (for tests and for callers that need to
// know).
Dialog* CurrentWaitNotice();
ProgressWindow* CurrentProgress();
