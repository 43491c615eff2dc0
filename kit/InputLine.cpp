// The one-line text field: editing keys, marking, the blinking cursor and its
// partial repaints.
#include "kit/InputLine.h"

#include "kit/ColourTable.h"
#include "kit/Drawing.h"
#include "platform/Clock.h"
#include "platform/Utility.h"
#include "platform/display/Beep.h"
#include "platform/display/EventDriver.h"
#include "platform/display/Graphics.h"

#include <algorithm>

namespace {

// Edits a single line of text and repaints only the parts that changed. The state is Data, the
// 1-based cursor CurPos, the number of characters scrolled off the left in FirstPos, and DrawMask.
// Handling a key changes these and clears the event, which makes the owning group call Draw; Draw
// then paints the parts named in the mask. Blinking is polled from HandleEvent and paints the
// cursor directly, with a scheduled wake so that it continues while the user is idle.
constexpr uint64_t MsPerDay = 86400000;
constexpr int RefusedCharacterBeep = 3; // 800 Hz for 100 ms

// Milliseconds until the BIOS tick count reaches mark + ticks (at least 1), so that
// an idle program wakes up when the next blink is due.
uint32_t MsUntilTicks(uint32_t mark, uint32_t ticks)
{
    const uint64_t due = MsFromTicks(static_cast<uint64_t>(mark) + ticks);
    // Reduced to the time of day, to be on the same scale as the tick count.
    const uint64_t now = TheClock().NowMs() % MsPerDay;
    return due > now ? static_cast<uint32_t>(due - now) : 1;
}

} // namespace

std::bitset<256> InputLine::DefaultAllowed()
{
    std::bitset<256> allowed;
    for (int c = 0x20; c <= 0xAF; ++c)
        allowed.set(c);
    return allowed;
}

void InputLine::AllowOnly(std::string_view characters)
{
    // An empty list refuses every character. Entries outside 0x20 to 0xAF have no effect, because
    // HandleKey turns those keys away first.
    AllowedChars.reset();
    // The cast keeps bytes from 0x80 up from becoming negative where char is signed, which would
    // give an index outside the set.
    for (char c : characters)
        AllowedChars.set(static_cast<uint8_t>(c));
}

InputLine::InputLine(const Rect& bounds, int maxLen, Overflow overflow) : View(bounds)
{
    MaxLen = std::clamp(maxLen, 0, MaxData);
    // Three character cells are held back, as in VisibleColumns: a width of 80 allows 80 / 8 - 3 =
    // 7 characters, which fit without scrolling.
    if (overflow == Overflow::FitWidth)
        MaxLen = std::max(0, std::min(MaxLen, bounds.Width() / CharWidth - 3));
    Colours = &InputLineColours;
    StartTicks(BlinkStamp);
}

int InputLine::VisibleColumns() const
{
    return std::max(1, Bounds.Width() / CharWidth - 3);
}

void InputLine::SetData(const std::string& text)
{
    Data = text.substr(0, static_cast<size_t>(MaxLen));
    if (LineOptions & CursorToEnd)
        CurPos = static_cast<int>(Data.size()) + 1;
    // Comes after CursorToEnd, so with both options set the cursor starts at 1.
    if (LineOptions & MarkOnSelect) {
        LineOptions |= Marked;
        CurPos = 1;
    }
    ClampCursor();
    KeepCursorVisible();
    DrawMask = DmAll;
}

void InputLine::GetData(std::string& text) const
{
    text = Data;
}

bool InputLine::Valid(uint16_t command)
{
    // A cancel passes even when the validator would refuse the text, so a wrong entry cannot hold
    // the user in the dialog.
    constexpr uint16_t cancel = 11;
    if (command == cancel || !Validator)
        return true;
    return Validator->IsValid(Data);
}

void InputLine::SetState(uint16_t flags, bool enable)
{
    // The mark covers the whole text: the next accepted character or Del replaces all of it.
    if ((flags & Selected) && enable && (LineOptions & MarkOnSelect)) {
        LineOptions |= Marked;
        CurPos = 1;
        KeepCursorVisible();
        DrawMask = DmLeft | DmRight;
    }
    View::SetState(flags, enable);
}

// --- events -------------------------------------------------------------------------

void InputLine::Blink()
{
    // Called for whatever event arrives, so the elapsed time decides. A late call flips the phase
    // once, however many periods have passed.
    if (ElapsedTicks(BlinkStamp) < BlinkTicks)
        return;
    // The new phase starts before it is painted: the paint asks for the next wake.
    LineOptions ^= BlinkVisible;
    StartTicks(BlinkStamp);
    if (HasState(Shown))
        DrawParts(DmCursor);
}

void InputLine::ScheduleBlink()
{
    Events().ScheduleWake(MsUntilTicks(BlinkStamp, BlinkTicks));
}

bool InputLine::Unmark()
{
    // The old state is returned because marked text has its own colour, so callers must redraw
    // both halves when the mark goes.
    const bool wasMarked = (LineOptions & Marked) != 0;
    LineOptions &= static_cast<uint16_t>(~Marked);
    return wasMarked;
}

void InputLine::MoveCursor(uint16_t key)
{
    const int length = static_cast<int>(Data.size());
    if (key == KbHome)
        CurPos = 1;
    else if (key == KbEnd)
        CurPos = length + 1;
    else if (key == KbLeft && CurPos > 1)
        --CurPos;
    else if (key == KbRight && CurPos <= length)
        ++CurPos;
    DrawMask = Unmark() ? (DmLeft | DmRight | DmCursor) : DmCursor;
}

void InputLine::TypeCharacter(uint8_t c)
{
    // Tests the character as typed, before upper-casing, so the set must hold small letters if
    // those keys are to work. A refusal keeps both text and mark.
    if (!AllowedChars.test(c)) {
        Beep(RefusedCharacterBeep);
        return;
    }
    if (Unmark()) {
        Data.clear();
        CurPos = 1;
    }
    // A full line drops the character without a beep.
    if (static_cast<int>(Data.size()) < MaxLen) {
        const char typed = static_cast<char>((LineOptions & UpperCaseLetters) ? UpperCase(c) : c);
        // CurPos is 1-based: typing x into "abc" at 2 gives "axbc" and moves the cursor to 3.
        Data.insert(Data.begin() + (CurPos - 1), typed);
        ++CurPos;
    }
    DrawMask = DmLeft | DmRight | DmCursor;
}

// Answers whether the key was the line's.
bool InputLine::HandleKey(uint16_t key)
{
    // The cursor returns to the end before each key, so Home moves it only until the next one.
    if (LineOptions & AppendOnly) {
        if (key == KbLeft)
            key = KbBack;
        CurPos = static_cast<int>(Data.size()) + 1;
    }
    ClampCursor();
    switch (key) {
    case KbHome:
    case KbEnd:
    case KbLeft:
    case KbRight: MoveCursor(key); return true;
    case KbDel:
        if (Unmark()) {
            Data.clear();
            CurPos = 1;
            DrawMask = DmLeft | DmRight;
        } else {
            if (CurPos <= static_cast<int>(Data.size()))
                Data.erase(static_cast<size_t>(CurPos - 1), 1);
            DrawMask = DmRight | DmCursor;
        }
        return true;
    case KbBack:
        // Unlike Del, Back on marked text removes just the character before the cursor and drops
        // the mark. DrawRight clears from the new cursor column, which covers the vacated cell.
        if (CurPos > 1) {
            --CurPos;
            Data.erase(static_cast<size_t>(CurPos - 1), 1);
        }
        DrawMask = Unmark() ? (DmLeft | DmRight | DmCursor) : (DmRight | DmCursor);
        return true;
    case KbCtrlEnter:
        // Without a default text the key stays unhandled and can go on to other views.
        if (!Default)
            return false;
        Data = Default->substr(0, static_cast<size_t>(MaxLen));
        // Everything except bit 0x0002, the bevel in DrawFrame.
        DrawMask = 0xFFFD;
        return true;
    default: break;
    }
    const uint8_t c = static_cast<uint8_t>(key & 0xFF);
    // Enter (0x0D), Esc (0x1B), Tab (0x09) and function keys (0x00) fall below 0x20, so they stay
    // in the event for the dialog.
    if (c < 0x20 || c > 0xAF)
        return false;
    TypeCharacter(c);
    return true;
}

void InputLine::HandleEvent(Event& event)
{
    if (HasState(Disabled))
        return;
    View::HandleEvent(event);
    const int shownFirst = FirstPos;
    if (HasState(Selected)) {
        Blink();
        if (event.What == EvKeyDown && HandleKey(event.KeyCode))
            ClearEvent(event);
    }
    // With FirstPos 3, a press 20 pixels into the text gives 3 + 20 / 8 + 1 = 6. ClampCursor below
    // limits a press beyond the end of the text.
    if (event.What == EvMouseDown && ContainsPoint(event.Where)) {
        // A press left of the text puts the cursor before the first character.
        CurPos = std::max(1, FirstPos + (event.Where.X - TextLeft - Bounds.AX) / CharWidth + 1);
        ClearEvent(event);
    }
    ClampCursor();
    KeepCursorVisible();
    // A scroll shifts all visible characters, so the small repaint chosen by the key is not
    // enough.
    if (FirstPos != shownFirst)
        DrawMask |= DmLeft | DmRight | DmCursor;
    if (HasState(Selected))
        ScheduleBlink();
}

void InputLine::ClampCursor()
{
    CurPos = std::clamp(CurPos, 1, static_cast<int>(Data.size()) + 1);
}

// Scrolls so that the cursor column stays inside the field, and the field stays
// filled when text before the cursor goes away.
void InputLine::KeepCursorVisible()
{
    // With 7 columns and 10 characters, a cursor at the end gives FirstPos 10 - 7 = 3. Once the
    // text shrinks to 8, the clamp lowers it to 1.
    const int columns = VisibleColumns();
    const int cursor = CurPos - 1;
    if (cursor < FirstPos)
        FirstPos = cursor;
    if (cursor > FirstPos + columns)
        FirstPos = cursor - columns;
    FirstPos = std::clamp(FirstPos, 0, std::max(0, static_cast<int>(Data.size()) - columns));
}

// --- painting -----------------------------------------------------------------------

// The cell before the cursor is cleared and the text up to the cursor drawn again;
// after a scroll the whole left part is cleared.
void InputLine::DrawLeft(int colour)
{
    const int left = Bounds.AX + TextLeft;
    const int column = CursorColumn();
    const int from = FirstPos == paintedFirst_ ? left + std::max(0, CharWidth * (column - 1)) : left;
    Gfx().Bar(from, Bounds.AY + 1, left + CharWidth * column, Bounds.AY + 13);
    DrawText(left, Bounds.AY + 1,
             std::string_view(Data).substr(static_cast<size_t>(FirstPos), static_cast<size_t>(column)), colour);
    paintedFirst_ = FirstPos;
}

void InputLine::DrawRight(int colour)
{
    const int x = Bounds.AX + TextLeft + CharWidth * CursorColumn();
    // Cleared even when no text follows, or a deleted last character would stay on the screen.
    Gfx().Bar(x, Bounds.AY + 1, Bounds.BX - 10, Bounds.AY + 13);
    const size_t from = static_cast<size_t>(CurPos - 1);
    const size_t count = static_cast<size_t>(std::max(0, VisibleColumns() - CursorColumn()));
    if (from < Data.size())
        DrawText(x, Bounds.AY + 1, std::string_view(Data).substr(from, count), colour);
}

// A cursor on the screen blinks from its first paint on: the wake is asked for here
// as well, or a dialog just opened would wait for the user's first input to start.
void InputLine::DrawCursor()
{
    if (HasState(Selected))
        ScheduleBlink();
    Graphics& g = Gfx();
    g.SetFillStyle(Bgi::SolidFill, GetColor(ColourRole::Background));
    // Clearing the whole strip removes the cursor from its old column and also serves as the
    // hidden phase.
    g.Bar(Bounds.AX + 7, Bounds.AY + 14, Bounds.BX - 7, Bounds.AY + 15);
    if (HasState(Selected) && (LineOptions & BlinkVisible)) {
        const int x = Bounds.AX + 9 + CharWidth * CursorColumn();
        g.SetFillStyle(Bgi::SolidFill, GetColor(ColourRole::Text));
        g.Bar(x, Bounds.AY + 14, x + 8, Bounds.AY + 15);
    }
}

void InputLine::Draw()
{
    PointerGuard guard;
    const bool disabled = HasState(Disabled);
    Gfx().SetFillStyle(Bgi::SolidFill, GetColor(disabled ? ColourRole::DisabledBackground : ColourRole::Background));
    DrawFrame(*this);
    int colour = ColourRole::Text;
    if (disabled)
        colour = ColourRole::DisabledText;
    else if ((LineOptions & Marked) && HasState(Selected))
        colour = ColourRole::SelectedText;
    DrawFocus();
    // The bars in DrawLeft and DrawRight use the current fill style, so it is set afresh after the
    // frame and focus painting.
    Gfx().SetFillStyle(Bgi::SolidFill, GetColor(disabled ? ColourRole::DisabledBackground : ColourRole::Background));
    // Both limits must hold before DrawLeft, since substr throws when its start lies past the end
    // of the text.
    ClampCursor();
    KeepCursorVisible();
    // Catches scrolling done outside HandleEvent, as by SetData or SetState.
    if (FirstPos != paintedFirst_)
        DrawMask |= DmLeft | DmRight | DmCursor;
    if (DrawMask & (DmLeft | DmFocus))
        DrawLeft(GetColor(colour));
    if (DrawMask & (DmRight | DmFocus))
        DrawRight(GetColor(colour));
    // Comes last because DrawCursor changes the fill style.
    if ((DrawMask & (DmCursor | DmFocus)) && !disabled)
        DrawCursor();
    // The next Draw repaints just the cursor unless more is asked for, which suits a mouse press
    // that only moves it.
    DrawMask = DmCursor;
}
