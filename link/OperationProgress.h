// The progress window of one processor operation, closed exactly once: by
// Close() where the operation closes it early (before an interruption message),
// else when the operation ends.
#pragma once

#include "buffer/UserInterface.h"

class OperationProgress {
public:
    explicit OperationProgress(int titleString) { User().OpenProgress(User().Text(titleString)); }
    ~OperationProgress() { Close(); }
    OperationProgress(const OperationProgress&) = delete;
    OperationProgress& operator=(const OperationProgress&) = delete;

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
