// Push buttons: caption framing, painting up and down, and firing.
#include "kit/Button.h"

#include "kit/ColourTable.h"
#include "kit/Drawing.h"
#include "platform/Clock.h"
#include "platform/display/Graphics.h"

// Turns a title into a framed caption, paints the button up or down, and converts keys and mouse
// presses into one posted command. HandleEvent picks the trigger: Enter fires at once, the hot
// letter shows a brief press first, and a mouse press goes through TrackPress, which answers
// whether to fire. All painting meets in DrawState, which uses the Caption and Hot that the
// constructor fills through MakeCaption.
std::string Button::MakeCaption(const std::string& title, uint8_t& hot)
{
    std::string text = title;
    hot = StripHotMark(text);
    if (hot != 0)
        ++hot; // the leading space below
    std::string caption = " " + text + " ";
    const size_t first = caption.find_first_not_of(' ');
    // A blank title has nothing to frame and stays all spaces. Otherwise the padding guarantees a
    // cell on each side: "OK" with hot 1 becomes " OK " with hot 2, then "<OK>".
    if (first != std::string::npos) {
        caption[first - 1] = '<';
        caption[caption.find_last_not_of(' ') + 1] = '>';
    }
    return caption;
}

Button::Button(const Rect& bounds, const std::string& title, uint16_t command) : View(bounds), Command(command)
{
    Caption = MakeCaption(title, Hot);
    State |= Raised;
    Colours = &ButtonColours;
}

void Button::DrawState(bool pressed)
{
    PointerGuard guard;
    DrawMask = DmAll;
    if (pressed)
        State &= static_cast<uint16_t>(~Raised);
    else
        State |= Raised;
    const bool disabled = HasState(Disabled);
    Gfx().SetFillStyle(Bgi::SolidFill, GetColor(disabled ? ColourRole::DisabledBackground : ColourRole::Background));
    DrawFrame(*this);
    DrawFocus();
    // A pressed caption sits one pixel further right and down.
    const int shift = pressed ? 1 : 0;
    const int y = (Bounds.Height() - LineHeight) / 2 + 1 + shift;
    const int x = (Bounds.Width() - CharWidth * static_cast<int>(Caption.size())) / 2 + Bounds.AX + shift;
    const int colour = disabled             ? ColourRole::DisabledText
                       : HasState(Selected) ? ColourRole::SelectedText
                                            : ColourRole::Text;
    DrawTextHot(x, Bounds.AY + y - 1, Caption, GetColor(colour), Hot);
}

void Button::Draw()
{
    PointerGuard guard;
    DrawState(false);
    DrawMask = DrawnMask;
}

bool Button::TrackPress(Event& event)
{
    SetMousePointer(PointerShape::Hand);
    bool pressed = true; // as painted
    DrawState(true);
    while (MouseEvent(event, EvMouseMove)) {
        const bool inside = ContainsPoint(event.Where);
        if (inside != pressed) {
            pressed = inside;
            DrawState(pressed);
        }
    }
    // Painted up once: a button the pointer left is up already.
    if (pressed)
        DrawState(false);
    SetMousePointer(PointerShape::Arrow);
    // Judged by the final event's position, since pressed only reflects the last move seen.
    return ContainsPoint(event.Where);
}

// The owner does not repaint a button that fired: Info goes back to nil.
void Button::Fire(Event& event)
{
    event = Event::ForCommand(Command);
    // Queued before the clear, because the caller's event doubles as the command being posted.
    PutEvent(event);
    ClearEvent(event);
    event.Info = nullptr;
}

void Button::HandleEvent(Event& event)
{
    if (HasState(Disabled))
        return;
    // The base class goes first and may change the event, so What is tested only afterwards.
    View::HandleEvent(event);
    if (event.What == EvKeyDown) {
        if (HasState(Selected) && event.KeyCode == KbEnter) {
            Fire(event);
        } else if (Hot != 0 && KeyMatchesHot(event.KeyCode, HotLetter(Caption, Hot))) {
            // Needs no focus; the delay blocks so the pressed face can be seen.
            DrawState(true);
            DelayMs(HotPressMs);
            DrawState(false);
            Fire(event);
        }
    } else if (event.What == EvMouseDown && (event.Buttons & 1) && ContainsPoint(event.Where)) {
        if (TrackPress(event)) {
            Fire(event);
        } else {
            // The release was the button's, and it has painted itself up.
            ClearEvent(event);
            event.Info = nullptr;
        }
    }
}
