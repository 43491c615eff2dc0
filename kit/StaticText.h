// A line of fixed text in a dialog, drawn in the owner's text colour without a
// background. The text may mark a hot letter with "~"; the mark is removed and the
// letter's position kept (labels use it).
#pragma once

#include "kit/View.h"

#include <cstdint>
#include <string>

class StaticText : public View {
public:
    StaticText(const Rect& bounds, const std::string& text);

    void Draw() override;

    std::string Text; // without tildes
    uint8_t Hot = 0;  // 1-based position of the hot letter in Text, 0 = none

protected:
    // Colour 2 of the owner's table (the view's own table while it has no owner).
    uint8_t TextColour() const;
};
