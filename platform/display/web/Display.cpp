// The choice of display in the browser: the page's canvas, or none at all
// (VEL52_DISPLAY=headless, as a test of the page's start may ask).
#include "platform/display/Display.h"

#include "platform/display/HeadlessDisplay.h"
#include "platform/display/web/CanvasDisplay.h"

#include <strings.h>

std::unique_ptr<Display> CreateDisplay(const std::string& kind)
{
    if (strcasecmp(kind.c_str(), "headless") == 0)
        return std::make_unique<HeadlessDisplay>();
    return std::make_unique<CanvasDisplay>();
}
