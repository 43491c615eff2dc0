// A check box: a square with a cross when checked, and a caption with a hot letter.
// Space (with the focus), the hot letter or a press on it toggles it.
#pragma once

#include "kit/View.h"

#include <cstdint>
#include <string>

class CheckBox : public View {
public:
    static constexpr uint16_t DrawnMask = 0xFFDC; // what Draw leaves in DrawMask

    CheckBox(const Rect& bounds, const std::string& title);

    // --- virtual operations added by CheckBox ------------------------------------
    // Repaints (when shown) only if the value changes.
    virtual void SetChecked(bool value);

    // --- overrides ------------------------------------------------------------------
    void Draw() override;
    void HandleEvent(Event& event) override;

    std::string Caption; // without tildes
    bool Checked = false;
    uint8_t Hot = 0;

private:
    void DrawBox();
};
