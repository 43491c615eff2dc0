// Fixed text of a dialog.
#include "kit/StaticText.h"

#include "kit/ColourTable.h"
#include "kit/Drawing.h"
#include "kit/Group.h"

StaticText::StaticText(const Rect& bounds, const std::string& text) : View(bounds), Text(text)
{
    // Works on the member because the call also removes the tildes: "~Name" leaves "Name" and Hot
    // 1.
    Hot = StripHotMark(Text);
    Options &= static_cast<uint16_t>(~Selectable);
    State &= static_cast<uint16_t>(~Bevelled);
}

uint8_t StaticText::TextColour() const
{
    // The owner's background shows behind the text, so its table supplies the colour.
    return Owner ? Owner->GetColor(ColourRole::Text) : GetColor(ColourRole::Text);
}

void StaticText::Draw()
{
    PointerGuard guard;
    DrawText(Bounds.AX + 2, Bounds.AY + 2, Text, TextColour());
}
