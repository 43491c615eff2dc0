// The choice of display in the browser: always the page's canvas (a headless
// display would wait in poll(), which a page cannot block in).
#include "platform/display/Display.h"

#include "platform/display/web/CanvasDisplay.h"

std::unique_ptr<Display> CreateDisplay(const std::string&)
{
    return std::make_unique<CanvasDisplay>();
}
