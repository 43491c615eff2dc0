// A one-line text field: a sunken box with the text from AX+10 on the 8-pixel grid and
// a blinking underline cursor below it. It takes the characters of AllowedChars
// (refused ones beep), can upper-case them, append only, mark its whole text when it
// gets the focus (the next character then replaces it), restore a default text with
// Ctrl-Enter, and ask a validator before its dialog may end.
//
// A line normally fits its width: the longest text is cut to (width div 8) - 3
// characters. A line built with Overflow::Scroll keeps its maximum length and scrolls
// the text inside the field so the cursor stays visible (file names).
//
// Repaints are partial (DrawMask): 0x40 the character cell before the cursor and the
// text up to it, 0x20 the text from the cursor on, 0x10 the cursor row; 0x08 (the
// selection changed) paints all three.
#pragma once

#include "kit/View.h"

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Decides whether a dialog may end with the text of an input line. A validator
// that refuses tells the user why itself.
class InputValidator {
public:
    virtual ~InputValidator() = default;
    virtual bool IsValid(const std::string& text) = 0;
};

// A validator made of a function.
class FunctionValidator final : public InputValidator {
public:
    explicit FunctionValidator(std::function<bool(const std::string&)> check) : check_(std::move(check)) {}
    bool IsValid(const std::string& text) override { return check_ ? check_(text) : true; }

private:
    std::function<bool(const std::string&)> check_;
};

class InputLine : public View {
public:
    static constexpr int MaxData = 255;
    static constexpr int TextLeft = 10;  // the text starts at AX + 10
    static constexpr int BlinkTicks = 3; // the cursor changes after more than 2 ticks
    static constexpr uint16_t DmLeft = 0x0040;
    static constexpr uint16_t DmRight = 0x0020;
    static constexpr uint16_t DmCursor = 0x0010;

    // LineOptions.
    static constexpr uint16_t AppendOnly = 0x0002;       // Left deletes; the cursor stays at the end
    static constexpr uint16_t CursorToEnd = 0x0004;      // SetData puts the cursor after the text
    static constexpr uint16_t BlinkVisible = 0x0008;     // blink phase: the cursor is shown
    static constexpr uint16_t UpperCaseLetters = 0x0010; // typed letters are upper-cased
    static constexpr uint16_t Marked = 0x0020;           // the whole text is marked
    static constexpr uint16_t MarkOnSelect = 0x0040;     // mark it on selection or SetData
    static constexpr uint16_t InitialOptions = 0x004C;

    enum class Overflow : uint8_t { FitWidth, Scroll };

    InputLine(const Rect& bounds, int maxLen, Overflow overflow = Overflow::FitWidth);

    // --- virtual operations added by InputLine -----------------------------------
    // The text cut to MaxLen; the cursor and the mark follow LineOptions.
    virtual void SetData(const std::string& text);
    virtual void GetData(std::string& text) const;
    // True for Cancel or without a validator; otherwise the validator decides.
    bool Valid(uint16_t command) override;

    // --- overrides ------------------------------------------------------------------
    void SetState(uint16_t flags, bool enable) override;
    void HandleEvent(Event& event) override;
    void Draw() override;

    // The characters 0x20-0xAF, the ones a line takes when it is built.
    static std::bitset<256> DefaultAllowed();
    void AllowOnly(std::string_view characters); // AllowedChars := exactly these

    // Characters that fit in the field with the cursor after them.
    int VisibleColumns() const;

    // --- fields -----------------------------------------------------------------------
    std::string Data; // at most 255 characters
    int CurPos = 1;   // 1-based: 1 before the first character, length + 1 after the last
    int MaxLen;       // longest text accepted
    uint16_t LineOptions = InitialOptions;
    std::bitset<256> AllowedChars = DefaultAllowed();
    std::optional<std::string> Default; // what Ctrl-Enter restores
    uint32_t BlinkStamp = 0;            // BIOS ticks of the last blink change
    std::unique_ptr<InputValidator> Validator;
    int FirstPos = 0; // index of the first character shown (scrolled lines)

private:
    void Blink();
    void ScheduleBlink();
    bool HandleKey(uint16_t key);
    void MoveCursor(uint16_t key);
    void TypeCharacter(uint8_t c);
    bool Unmark(); // answers whether the text was marked
    void ClampCursor();
    void KeepCursorVisible();
    void DrawLeft(int colour);
    void DrawRight(int colour);
    void DrawCursor();
    int CursorColumn() const { return CurPos - 1 - FirstPos; }

    int paintedFirst_ = 0; // FirstPos when the text was last painted
};
