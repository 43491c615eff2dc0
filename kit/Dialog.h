// The dialog window: a movable window with a close icon, centred in its owner, that
// ends a modal run with OK (Enter, an OK button), Cancel (Esc, the close icon), Yes
// or No, and asks the desktop to close it when it runs non-modally.
#pragma once

#include "kit/Window.h"

#include <cstdint>
#include <string>

class Button;

class Dialog : public Window {
public:
    static constexpr int EscPressMs = 100; // how long Esc shows the close icon pressed

    Dialog(const Rect& bounds, const std::string& title);

    void HandleEvent(Event& event) override;

private:
    void PressCloseIcon();
    void HandleEsc(Event& event);
    void HandleEnter(Event& event);
    void HandleEndCommand(Event& event);
};

// Inserts the standard "O~K~" button (command CmOK, 58 x 16) centred at the foot of
// the dialog: (a, h - 23)-(a + 58, h - 7) from its corner, a = (width - 54) div 2.
Button* AddOKButton(Dialog& dialog);
