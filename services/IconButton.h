// Picture views from the 32 x 32 icons of the resource file, one picture per colour
// scheme: the icon button of the toolbar (a push button showing an icon, posting its
// command when clicked) and the animated icon (three frames shown in the order
// 0, 1, 0, 2 while the program is idle).
//
// The toolbar belongs to the application, and the desktop's windows are drawn over it
// without clipping: an icon button that a window covers neither paints itself nor
// reacts to the mouse.
#pragma once

#include "kit/Button.h"

#include <memory>
#include <string>

class IconImages;

class IconButton : public Button {
public:
    static constexpr int Side = 32;

    // Loads the icon "ic" + name; the name is the caption, which is never drawn.
    IconButton(const Rect& bounds, const std::string& name, uint16_t command);
    ~IconButton() override;

    void HandleEvent(Event& event) override;
    void Draw() override;
    // The state always changes; the repaint is skipped while a window covers it.
    void SetState(uint16_t flags, bool enable) override;
    // The picture (moved by a pixel when pressed) in a bevel; a disabled button, or
    // one whose icon is missing, shows a plain face of its background colour.
    void DrawState(bool pressed) override;

    // Whether a window of the desktop covers the button.
    bool IsCovered() const;
    // Paints the button when its state changed while it was covered and nothing
    // covers it now (the owner calls it when idle).
    void RepaintIfUncovered();

    std::unique_ptr<IconImages> Icon; // nullptr when the resource file lacks it
    bool PaintPending = false;        // the state changed while covered
};
