// The progress window of one processor operation, closed exactly once: by
// Close() where the operation closes it early (before an interruption message),
// else when the operation ends.
#pragma once

#include "buffer/UserInterface.h"

class ProgressWindow {
public:
    explicit ProgressWindow(int titleString) { User().OpenProgress(User().Text(titleString)); }
    ~ProgressWindow() { Close(); }
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    void Set(int percent) { User().SetProgress(percent); }
    void Close()
    {
        if (open_)
            User().CloseProgress();
        open_ = false;
    }

private:
    bool open_ = true;
};
