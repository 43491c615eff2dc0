// Where the window goes and at which scale.
#include "platform/display/WindowPlacement.h"

#include <algorithm>

namespace {

// The offset that centres `size` in `space`, or 0 where it does not fit.
int Centred(int space, int size)
{
    // Half the spare room, so an odd pixel falls to the far side: a space of 101 around a size of
    // 98 gives 1. A size larger than the space would give a negative offset, which becomes 0.
    return std::max(0, (space - size) / 2);
}

} // namespace

int WindowPlacement::ScaleToFit(int width, int height, int spaceWidth, int spaceHeight)
{
    if (width <= 0 || height <= 0)
        return 1;
    // Whole divisions drop the remainder, and the tighter direction decides: 640 x 350 in 1920 x
    // 1040 gives min(3, 2) = 2. A space smaller than the picture, even a negative one, is raised
    // to 1.
    return std::clamp(std::min(spaceWidth / width, spaceHeight / height), 1, LargestScale);
}

WindowPlacement WindowPlacement::Choose(int width, int height, const ScreenArea& usable, const WindowFrame& frame,
                                        int forcedScale)
{
    WindowPlacement place;
    place.Usable = usable;
    place.Frame = frame;
    const int spaceWidth = usable.Width - frame.Left - frame.Right;
    const int spaceHeight = usable.Height - frame.Top - frame.Bottom;
    place.Scale = forcedScale > 0 ? forcedScale : ScaleToFit(width, height, spaceWidth, spaceHeight);
    // Compared at scale 1, so a forced scale that overflows the desktop does not set this.
    place.DesktopTooSmall = width > spaceWidth || height > spaceHeight;
    place.X = usable.X + frame.Left + Centred(spaceWidth, width * place.Scale);
    place.Y = usable.Y + frame.Top + Centred(spaceHeight, height * place.Scale);
    return place;
}

bool WindowPlacement::OnDesktop(int x, int y, int width, int height) const
{
    return x - Frame.Left >= Usable.X && y - Frame.Top >= Usable.Y &&
           x + width + Frame.Right <= Usable.X + Usable.Width && y + height + Frame.Bottom <= Usable.Y + Usable.Height;
}
