// Grabs by other clients, read from X11 events.
#include "platform/display/SystemGrab.h"

#include <SDL_syswm.h>

bool SystemGrab::TakesOurInput(const SDL_SysWMmsg& message)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    if (message.subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent& event = message.msg.x11.event;
    // The keyboard goes with a FocusOut, the pointer with a LeaveNotify, both of
    // the mode that says a grab took them.
    return (event.type == FocusOut && event.xfocus.mode == NotifyGrab) ||
           (event.type == LeaveNotify && event.xcrossing.mode == NotifyGrab);
#else
    (void)message;
    return false;
#endif
}
