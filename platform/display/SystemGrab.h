// The window-system messages SDL passes on when asked: whether one tells that
// another client has grabbed the keyboard or the pointer away from our window, as
// a window manager does for a key or button of its own (Alt-Tab, Alt with a
// drag). SDL ignores such focus changes itself, and the Alt held through them must
// not count as a lone Alt. Compiled on its own: the X headers' names (Display,
// Window, None) would clash with the platform's.
#pragma once

#include <SDL.h>

class SystemGrab {
public:
    static bool TakesOurInput(const SDL_SysWMmsg& message);
};
