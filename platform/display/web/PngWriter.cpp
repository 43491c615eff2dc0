// Screenshots in the browser: the page has no PNG library, and the canvas itself
// is the picture (the browser saves it); a request to write one is refused.
#include "platform/display/PngWriter.h"

bool WritePng(const Framebuffer&, const std::string&, int)
{
    return false;
}
