// A static text drawn enlarged by whole multiples, its strokes thickened (the title
// lines of the about box).
#pragma once

#include "kit/StaticText.h"

#include <cstdint>

class ScaledText : public StaticText {
public:
    ScaledText(const Rect& bounds, const std::string& text, uint8_t scaleX, uint8_t scaleY);

    void Draw() override;

    uint8_t ScaleX;
    uint8_t ScaleY;
};
