// The help window: the whole help file in a text window that fills the screen but
// for a 30-pixel margin, titled "Help". It lives here rather than among the kit's
// services because it is built on the text window.
#pragma once

#include "windows/TextWindow.h"

#include <string>

class HelpWindow : public TextWindow {
public:
    static constexpr int Margin = 30;
    static constexpr uint32_t StrTitle = 2200; // "Help"

    // ScreenRect shrunk by 30 pixels on every side ((30, 30)-(609, 449) at
    // 640 x 480); the file name is cut to 79 characters.
    explicit HelpWindow(const std::string& fileName);

    static Rect HelpBounds();
};
