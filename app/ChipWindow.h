// The processor window: a small window drawn as an integrated circuit (a body with a
// notch at its left end and two rows of pins) that carries the name of the selected
// processor. It never takes the focus and ignores every event; a click on it reaches
// the application, which opens the processor type dialog.
#pragma once

#include "kit/Window.h"

#include <cstdint>
#include <memory>
#include <string>

class ScaledText;

// The title of the processor window, by which it is found and replaced.
inline constexpr uint32_t StrProcessorWindowTitle = 11030; // "Selected processor :"

class ChipWindow : public Window {
public:
    // Where the window stands, relative to the desktop it is inserted into.
    static constexpr Rect DefaultBounds = Rect(420, 1, 628, 51);
    static constexpr int MaxTitle = 79;
    static constexpr int PinCount = 18;
    static constexpr int PinPitch = 11;
    // The body is drawn this much above the window's bounds, so that the lower
    // row of pins stands out below it. (Four pixels, not more: the program's title
    // stands in the menu bar's row right above the window, and the kit's letters
    // reach down to its foot.)
    static constexpr int BodyLift = 4;

    // `text` is what the chip's label shows ("     " and the processor name).
    ChipWindow(const Rect& bounds, const std::string& title, const std::string& text);

    // Also keeps the pixels under the part of the body above the bounds, so that
    // hiding the window puts them back.
    void Show() override;
    void Draw() override;
    void HandleEvent(Event& event) override; // ignores everything
    // Never: the desktop may mark it as its top window, but it takes no keys and its
    // title is never shown selected.
    bool IsSelected() const override;

    ScaledText* Label; // owned by the window

private:
    bool showing_ = false; // inside Show, where the bounds reach up over the body
};

// The processor window as the start-up and the processor type command build it:
// titled "Selected processor :" (string 11030), showing five spaces and the name.
std::unique_ptr<ChipWindow> MakeProcessorWindow(const std::string& processorName);
