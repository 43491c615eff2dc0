// A static text that gives the focus to another control: its hot letter (or a click
// on it) makes the linked view its owner's current view.
#pragma once

#include "kit/StaticText.h"

class Label : public StaticText {
public:
    Label(const Rect& bounds, const std::string& text, View* link);

    void HandleEvent(Event& event) override;
    void Draw() override;

    View* Link; // the control the label focuses (a sibling; not owned)
};
