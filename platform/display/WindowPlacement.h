// Where the window that shows the framebuffer goes on the desktop, and at which
// whole scale: the largest (1-8, or the one VEL52_SCALE forces) at which the picture
// together with the frame the window manager puts around it fits the usable
// desktop (the display without its panels), centred there. A desktop too small even
// for scale 1 gets the window's top left corner, so that the menu bar stays on it.
#pragma once

// A rectangle of the desktop, in screen pixels.
struct ScreenArea {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
};

// What a window manager adds around the window on each side (all 0 without one).
struct WindowFrame {
    int Top = 0;
    int Left = 0;
    int Bottom = 0;
    int Right = 0;
    bool Empty() const { return Top == 0 && Left == 0 && Bottom == 0 && Right == 0; }
    bool operator==(const WindowFrame&) const = default;
};

class WindowPlacement {
public:
    static constexpr int LargestScale = 8;

    // The largest whole scale 1-8 at which a picture of width x height fits into
    // the space given (never below 1).
    static int ScaleToFit(int width, int height, int spaceWidth, int spaceHeight);
    // The place of a window showing width x height on the usable area with that
    // frame; forcedScale 0 takes the largest that fits.
    static WindowPlacement Choose(int width, int height, const ScreenArea& usable, const WindowFrame& frame,
                                  int forcedScale);

    // Whether a window whose inside is at (x, y) and width x height lies, with its
    // frame, wholly on the usable area.
    bool OnDesktop(int x, int y, int width, int height) const;

    int Scale = 1;
    int X = 0; // the window's inside, the picture, in screen pixels
    int Y = 0;
    // Not even scale 1 fits: part of the picture is off the desktop.
    bool DesktopTooSmall = false;
    ScreenArea Usable;
    WindowFrame Frame;
};
