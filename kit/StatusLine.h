// The one-line view at the bottom of the screen that shows the hint for the help
// context of whatever is in front. The application's idle call asks it to Update;
// only a change of context fetches a new hint, and only the characters from the
// first one that differs are painted again.
//
// Geometry: character k (1-based) of the text stands at (AX + 10 + 8k, AY + 2).
#pragma once

#include "kit/View.h"

#include <cstdint>
#include <string>

class StatusLine : public View {
public:
    static constexpr size_t MaxText = 79;
    static constexpr int32_t NoContext = -1;
    // DrawMask: the changed part of the text.
    static constexpr uint16_t DmText = 0x80;

    // The application sets the bounds once the screen size is known.
    explicit StatusLine(const Rect& bounds = Rect());

    // --- virtual operations added by StatusLine ------------------------------------------
    // Fetches the hint of the help context in front (the modal view's, else the
    // owner's) and paints the change; nothing when the context is the shown one.
    virtual void Update();
    // The text for a help context; the application supplies its table. Empty here.
    virtual std::string Hint(uint16_t context);

    // --- overrides ------------------------------------------------------------------------
    // The background and the 1-pixel frame (DrawMask 0x01, 0x02) and the text: all of
    // it after the background was painted, else the tail that changed (0x80).
    void Draw() override;
    // A click on the line asks for help (CmHelp).
    void HandleEvent(Event& event) override;

    // The next Update fetches and paints the hint even for the same context (after
    // the screen was rebuilt).
    void Forget();

    // The position (1-based) from which Text differs from OldText: the first differing
    // character, or one past the end of the shorter text.
    size_t FirstChange() const;

    // --- fields -----------------------------------------------------------------------
    std::string Text;            // the hint on screen, at most 79 characters
    std::string OldText;         // the hint shown before the last change
    int32_t LastCtx = NoContext; // context of the shown hint; -1 forces the next update

private:
    void DrawTextFrom(size_t first);
};
