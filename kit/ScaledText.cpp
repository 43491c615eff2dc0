// Enlarged static text.
#include "kit/ScaledText.h"

#include "kit/Drawing.h"

ScaledText::ScaledText(const Rect& bounds, const std::string& text, uint8_t scaleX, uint8_t scaleY)
    : StaticText(bounds, text), ScaleX(scaleX), ScaleY(scaleY)
{
}

void ScaledText::Draw()
{
    PointerGuard guard;
    // The text starts at the corner itself, without the 2-pixel inset that the unscaled
    // StaticText::Draw adds.
    DrawScaledText(Bounds.AX, Bounds.AY, ScaleX, ScaleY, Text, TextColour());
}
