// The four mouse pointer shapes as the mouse driver takes them: 16 rows of screen
// mask (AND) and pointer mask (XOR), hot spot (0, 0). The presenter draws the
// pointer over the picture with them; it never enters the framebuffer.
#pragma once

#include "platform/display/EventDriver.h"

#include <cstdint>

struct PointerImage {
    uint16_t ScreenMask[16];  // bit 15 is the leftmost pixel; 1 keeps the screen
    uint16_t PointerMask[16]; // 1 inverts what the screen mask kept
    int HotX;
    int HotY;
};

class PointerShapes {
public:
    static const PointerImage& Image(PointerShape shape);
    // The colour at (column, row) of the pointer over a pixel of colour `under`
    // (screen AND screen mask XOR pointer mask, on the 4 colour bits); -1 where
    // the pointer leaves the pixel as it is.
    static int Colour(const PointerImage& image, int column, int row, uint8_t under);
};
