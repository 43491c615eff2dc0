// Labels: static text with a hot letter that focuses a linked control.
#include "kit/Label.h"

#include "kit/Drawing.h"
#include "kit/Group.h"

Label::Label(const Rect& bounds, const std::string& text, View* link) : StaticText(bounds, text), Link(link) {}

void Label::Draw()
{
    PointerGuard guard;
    DrawTextHot(Bounds.AX + 2, Bounds.AY + 2, Text, TextColour(), Hot);
}

// The event is left for the linked control and the others: the label only moves
// the focus.
void Label::HandleEvent(Event& event)
{
    View::HandleEvent(event);
    const bool hotKey = event.What == EvKeyDown && Hot != 0 && KeyMatchesHot(event.KeyCode, HotLetter(Text, Hot));
    if ((hotKey || IsLeftClickInside(event)) && Owner && Link)
        Owner->SetCurrent(Link, SelectMode::Normal);
}
