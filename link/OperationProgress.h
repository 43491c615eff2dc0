// The progress window of one processor operation, closed exactly once: by
// Close() where the operation closes it early (before an interruption message),
// else when the operation ends.
#pragma once

#include "link/LinkContext.h"
#include "userport/UserInterface.h"

class OperationProgress {
public:
    OperationProgress(LinkContext& link, int titleString) : user_(link.User())
    {
        user_.OpenProgress(user_.Text(titleString));
    }
    ~OperationProgress() { Close(); }
    OperationProgress(const OperationProgress&) = delete;
    OperationProgress& operator=(const OperationProgress&) = delete;

    void Set(int percent) { user_.SetProgress(percent); }
    void Close()
    {
        if (open_)
            user_.CloseProgress();
        open_ = false;
    }

private:
    UserInterface& user_;
    bool open_ = true;
};
