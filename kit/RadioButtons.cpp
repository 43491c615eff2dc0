// Radio buttons.
#include "kit/RadioButtons.h"

#include "kit/ColourTable.h"
#include "kit/Drawing.h"
#include "platform/display/Graphics.h"
#include "platform/display/GraphicsStateGuard.h"

RadioButtons::RadioButtons(const Rect& bounds) : View(bounds)
{
    Colours = &RadioButtonsColours;
}

void RadioButtons::AddItem(const std::string& text)
{
    if (ItemCount() >= MaxItems)
        return;
    Item item;
    item.Text = text;
    item.Hot = StripHotMark(item.Text);
    Items.push_back(std::move(item));
}

// The mask has 32 bits: items beyond them can always be chosen.
bool RadioButtons::IsEnabled(int index) const
{
    if (index < 0 || index >= ItemCount())
        return false;
    return index >= 32 || (EnableMask >> index) & 1;
}

void RadioButtons::SetSel(int index)
{
    if (index == Sel)
        return;
    PrevSel = Sel;
    Sel = index;
    DrawMask = 0xFFFC;
    if (HasState(Shown))
        Draw();
}

uint16_t RadioButtons::GetHelpCtx()
{
    if (Sel >= 0 && Sel < ItemCount() && Items[Sel].Help != 0)
        return Items[Sel].Help;
    return HelpCtx;
}

// Ring of radius 5 around (AX+14, row+7); the chosen item also gets a filled dot.
// Captions are repainted only for a whole repaint or for the items whose choice
// changed (the current and the previous one).
void RadioButtons::DrawItem(int i)
{
    Graphics& g = Gfx();
    const int top = Bounds.AY + RowHeight * i;
    const int cx = Bounds.AX + 14;
    const int cy = top + 7;
    if (i != Sel) {
        g.SetFillStyle(Bgi::SolidFill, GetColor(ColourRole::Background));
        g.Bar(Bounds.AX + 12, top + 5, Bounds.AX + 16, top + 9);
    }
    const bool greyed = HasState(Disabled) || !IsEnabled(i);
    const int ring = GetColor(greyed ? ColourRole::DisabledBackground : ColourRole::Text);
    g.SetColor(ring);
    g.Circle(cx, cy, 5);
    if (i == Sel) {
        g.Circle(cx, cy, 2);
        g.SetFillStyle(Bgi::SolidFill, ring);
        g.FloodFill(cx, cy, ring);
    }
    if ((DrawMask & DmBody) || i == Sel || i == PrevSel) {
        const int colour = greyed                             ? ColourRole::DisabledBackground
                           : (HasState(Selected) && i == Sel) ? ColourRole::SelectedText
                                                              : ColourRole::Text;
        DrawTextHot(Bounds.AX + 25, top + 2, Items[i].Text, GetColor(colour), Items[i].Hot);
    }
}

void RadioButtons::Draw()
{
    PointerGuard guard;
    Gfx().SetFillStyle(Bgi::SolidFill, GetColor(ColourRole::Background));
    DrawFrame(*this);
    DrawFocus();
    const GraphicsStateGuard paint;
    for (int i = 0; i < ItemCount(); ++i)
        DrawItem(i);
    DrawMask = DrawnMask;
}

// One step up or down and on over items that cannot be chosen; running off either
// end keeps the selection where it was.
bool RadioButtons::StepSelection(int step)
{
    PrevSel = Sel;
    int next = Sel + step;
    while (next >= 0 && next < ItemCount() && !IsEnabled(next))
        next += step;
    if (next >= 0 && next < ItemCount())
        Sel = next;
    return true;
}

// Every enabled item whose hot letter matches is chosen in turn: the last one wins.
bool RadioButtons::ChooseByHotLetter(uint16_t keyCode)
{
    int chosen = -1;
    for (int i = 0; i < ItemCount(); ++i) {
        const Item& item = Items[i];
        if (item.Hot != 0 && IsEnabled(i) && KeyMatchesHot(keyCode, HotLetter(item.Text, item.Hot)))
            chosen = i;
    }
    if (chosen < 0)
        return false;
    PrevSel = Sel;
    Sel = chosen;
    return true;
}

// The row of item i for the pointer: (AX, AY+16i+2)-(BX, AY+16i+18).
int RadioButtons::ItemAt(Point where) const
{
    for (int i = 0; i < ItemCount(); ++i) {
        const int top = Bounds.AY + RowHeight * i + 2;
        if (Rect(Bounds.AX, top, Bounds.BX, top + RowHeight).Contains(where))
            return i;
    }
    return -1;
}

// After a press the choice must be an item that can be chosen: the nearest one at or
// before the pointer's item, else the nearest one after it; none leaves it.
void RadioButtons::SettleOnEnabled()
{
    int settled = -1;
    for (int i = Sel; i >= 0 && settled < 0; --i)
        if (IsEnabled(i))
            settled = i;
    for (int i = Sel + 1; i < ItemCount() && settled < 0; ++i)
        if (IsEnabled(i))
            settled = i;
    if (settled >= 0 && settled != Sel) {
        PrevSel = Sel;
        Sel = settled;
    }
}

void RadioButtons::TrackPress(Event& event)
{
    do {
        const int item = ItemAt(event.Where);
        if (item >= 0 && item != Sel) {
            PrevSel = Sel;
            Sel = item;
            DrawParts(DmFocus);
        }
    } while (MouseEvent(event, EvMouseMove));
    SettleOnEnabled();
}

void RadioButtons::HandleEvent(Event& event)
{
    if (HasState(Disabled))
        return;
    View::HandleEvent(event);
    if (event.What == EvKeyDown) {
        const bool arrows = !(RadioOptions & ArrowsNeedFocus) || HasState(Selected);
        bool handled = false;
        if (arrows && event.KeyCode == KbDown)
            handled = StepSelection(+1);
        else if (arrows && event.KeyCode == KbUp)
            handled = StepSelection(-1);
        else
            handled = ChooseByHotLetter(event.KeyCode);
        if (handled)
            ClearEvent(event);
    } else if (event.What == EvMouseDown && ContainsPoint(event.Where)) {
        TrackPress(event);
        ClearEvent(event);
    }
}
