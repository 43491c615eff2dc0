// The choice of display.
#include "platform/display/Display.h"

#include "platform/display/HeadlessDisplay.h"
#include "platform/display/SdlDisplay.h"

#include <cstdio>
#include <strings.h>

// Matches the name without regard to case and always returns a display, which the caller owns but
// must still open.
std::unique_ptr<Display> CreateDisplay(const std::string& kind)
{
    if (strcasecmp(kind.c_str(), "headless") == 0)
        return std::make_unique<HeadlessDisplay>();
    // An empty kind takes the default silently; "x11" warns, then gets SDL too.
    if (!kind.empty() && strcasecmp(kind.c_str(), "sdl") != 0)
        std::fprintf(stderr, "VEL52_DISPLAY=%s is unknown (sdl, headless); using sdl.\n", kind.c_str());
    return std::make_unique<SdlDisplay>();
}
