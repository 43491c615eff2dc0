// Check boxes.
#include "kit/CheckBox.h"

#include "kit/ColourTable.h"
#include "kit/Drawing.h"
#include "platform/display/Graphics.h"
#include "platform/display/GraphicsStateGuard.h"

CheckBox::CheckBox(const Rect& bounds, const std::string& title) : View(bounds), Caption(title)
{
    Hot = StripHotMark(Caption);
    Colours = &CheckBoxColours;
}

void CheckBox::SetChecked(bool value)
{
    if (value == Checked)
        return;
    Checked = value;
    DrawMask = 0xFFFC;
    if (HasState(Shown))
        Draw();
}

// The box is a square as high as the view (less its 1-pixel border), 8 pixels in;
// the mark is its two diagonals, 2 pixels in, 3 pixels thick. An unchecked box has
// the mark drawn in the background colour, which erases an old one.
void CheckBox::DrawBox()
{
    const Rect r = Bounds.Grown(-1, -1);
    const int side = r.BY - r.AY;
    const bool disabled = HasState(Disabled);
    Graphics& g = Gfx();
    g.SetColor(GetColor(disabled ? ColourRole::DisabledBackground : ColourRole::Text));
    g.Rectangle(r.AX + 8, r.AY, r.AX + 8 + side, r.BY);
    const Rect mark = Rect(r.AX + 8, r.AY, r.AX + 8 + side, r.BY).Grown(-2, -2);
    g.SetColor(Checked ? GetColor(disabled ? ColourRole::DisabledBackground : ColourRole::Text)
                       : GetColor(ColourRole::Background));
    const GraphicsStateGuard thick(GraphicsStateGuard::Thick);
    g.Line(mark.AX, mark.AY, mark.BX, mark.BY);
    g.Line(mark.AX, mark.BY, mark.BX, mark.AY);
}

void CheckBox::Draw()
{
    PointerGuard guard;
    Gfx().SetFillStyle(Bgi::SolidFill, GetColor(ColourRole::Background));
    DrawFrame(*this);
    DrawFocus();
    DrawBox();
    const int colour = HasState(Disabled)   ? ColourRole::DisabledBackground
                       : HasState(Selected) ? ColourRole::SelectedText
                                            : ColourRole::Text;
    DrawTextHot(Bounds.AX + 27, Bounds.AY + 2, Caption, GetColor(colour), Hot);
    DrawMask = DrawnMask;
}

void CheckBox::HandleEvent(Event& event)
{
    if (HasState(Disabled))
        return;
    View::HandleEvent(event);
    bool toggle = false;
    if (event.What == EvKeyDown) {
        toggle = (HasState(Selected) && event.CharCode() == ' ') ||
                 (Hot != 0 && KeyMatchesHot(event.KeyCode, HotLetter(Caption, Hot)));
    } else if (event.What == EvMouseDown) {
        toggle = ContainsPoint(event.Where);
    }
    if (toggle) {
        Checked = !Checked;
        ClearEvent(event);
    }
}
