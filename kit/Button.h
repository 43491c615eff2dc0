// A push button: a raised face with a centred caption such as <OK>. It posts its
// command when it fires: Enter while it has the focus, its hot letter (from any
// control), or a mouse press that is released inside it.
#pragma once

#include "kit/View.h"

#include <cstdint>
#include <string>

class Button : public View {
public:
    static constexpr int HotPressMs = 100;        // how long a hot letter shows the button pressed
    static constexpr uint16_t DrawnMask = 0xFFDC; // what Draw leaves in DrawMask

    // The title loses its tildes and is framed as "<title>" (the spaces around it
    // turn into the angle brackets); the hot letter follows it.
    Button(const Rect& bounds, const std::string& title, uint16_t command);

    // --- virtual operations added by Button --------------------------------------
    virtual void DrawState(bool pressed);

    // --- overrides ------------------------------------------------------------------
    void Draw() override;
    void HandleEvent(Event& event) override;

    // The caption a title gives, and the hot letter's position in it.
    static std::string MakeCaption(const std::string& title, uint8_t& hot);

    std::string Caption;
    uint8_t Hot = 0; // 1-based position in Caption, 0 = none
    uint16_t Command;

protected:
    // Follows a press until the release: pressed while the pointer is inside.
    // Answers whether the release was inside.
    bool TrackPress(Event& event);
    void Fire(Event& event);
};
