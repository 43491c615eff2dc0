// The help window's bounds and title.
#include "windows/HelpWindow.h"

#include "kit/Globals.h"
#include "services/Resources.h"

// Takes its rectangle from ScreenRect at construction and leaves loading, drawing and scrolling to
// the text window base.
HelpWindow::HelpWindow(const std::string& fileName)
    : TextWindow(HelpBounds(), GetString(StrTitle), fileName.substr(0, MaxName))
{
}

Rect HelpWindow::HelpBounds()
{
    return ScreenRect.Grown(-Margin, -Margin);
}
