// The menu bar: item geometry, painting, Left/Right/Down, leaving menu mode.
#include "kit/MenuBar.h"

#include "kit/ColourTable.h"
#include "kit/Commands.h"
#include "kit/Drawing.h"
#include "kit/MenuBox.h"
#include "platform/display/EventDriver.h"
#include "platform/display/Graphics.h"

MenuBar::MenuBar(const Rect& bounds) : MenuView(bounds)
{
    State |= Raised;
    Kind = KindBar;
}

// Every position depends on the captions before it, so the widths are summed from the left. With
// AX = 0 and captions "File" and "Edit", x goes from 1 to 1 + 32 + 6 = 39, and item 1 spans 38 to
// 74.
void MenuBar::ItemRect(int index, Rect& rect) const
{
    if (index < 0 || index >= Count) {
        rect = Rect();
        return;
    }
    int x = Bounds.AX + 1;
    for (int i = 0; i < index; ++i)
        x += CharWidth * static_cast<int>(Items[i].Name.size()) + 6;
    const int n = static_cast<int>(Items[index].Name.size());
    rect = Rect(x - 1, Bounds.AY, x + CharWidth * n + 3, Bounds.BY);
}

void MenuBar::Draw()
{
    PointerGuard guard;
    DrawMenuFrame();
    Graphics& g = Gfx();
    g.SetColor(GetColor(ColourRole::Text));
    g.Line(Bounds.AX - 1, Bounds.AY, Bounds.AX - 1, Bounds.BY);
    for (int i = 0; i < Count; ++i) {
        const bool paint = (i == Current && (DrawMask & DmCurrentItem)) ||
                           (i == Previous && (DrawMask & DmPreviousItem)) || (DrawMask & DmAllItems);
        if (paint)
            DrawItem(i);
    }
    DrawMask &= ~(DmBody | DmBevel);
}

void MenuBar::DrawItem(int index)
{
    Graphics& g = Gfx();
    const MenuItem& item = Items[index];
    // The item stays lit while its pull-down is open, whichever level has the keys.
    const bool lit = index == Current && (HasFocus || OpenSubMenu() != nullptr);
    Rect r;
    ItemRect(index, r);
    g.SetFillStyle(Bgi::SolidFill, GetColor(lit ? 11 : 1));
    g.Bar(r.AX, r.AY, r.BX, r.BY);
    g.SetColor(GetColor(ColourRole::Text));
    g.Line(r.BX + 1, Bounds.AY, r.BX + 1, Bounds.BY);
    const int colour = GetColor(lit ? (item.Disabled ? 14 : 12) : (item.Disabled ? 13 : 2));
    DrawTextHot(r.AX + 1, Bounds.AY + 1, item.Name, colour, item.Hot);
}

void MenuBar::Show()
{
    View::Show();
    DrawParts(DmAll);
}

void MenuBar::Hide()
{
    PointerGuard guard;
    // The pull-down closes first because its Hide sets HasFocus on this bar again. Clearing the
    // flags before that would leave the bar focused and the item painted lit.
    CloseItem(Current);
    Active = HasFocus = false;
    DrawParts(DmCurrentItem);
}

void MenuBar::HandleEvent(Event& event)
{
    MenuView::HandleEvent(event);
    if (event.What != EvKeyDown || Count == 0)
        return;
    if (event.KeyCode == KbLeft || event.KeyCode == KbRight) {
        // An open pull-down holds the focus, so HasFocus alone would miss Left and Right, which
        // the box leaves unconsumed.
        if (HasFocus || OpenSubMenu())
            MoveAlong(event);
    } else if (event.KeyCode == KbDown && HasFocus && Items[Current].SubMenu) {
        OpenItem(Current);
        ClearEvent(event);
    }
}

// Left/Right: the neighbouring item; an open pull-down moves along with the highlight.
void MenuBar::MoveAlong(Event& event)
{
    // Read before Current moves, since OpenSubMenu looks only at the current item.
    const bool wasOpen = OpenSubMenu() != nullptr;
    if (wasOpen)
        CloseItem(Current);
    // The highlight repaint needs the old index to unlight that item. Movement wraps: with three
    // items, Right from 2 gives (2 + 1) % 3 = 0.
    Previous = Current;
    if (event.KeyCode == KbLeft)
        PrevItem();
    else
        NextItem();
    DrawParts(DmHighlightMove);
    if (wasOpen)
        OpenItem(Current);
    ClearEvent(event);
}

void MenuBar::ChooseAtRoot(Event& event, const MenuItem& item)
{
    // SelectItem posts the command and turns the event into CmMenuDone. A disabled item only
    // clears the event, so the bar stays in menu mode.
    SelectItem(event, item.Command);
    if (event.IsCommand(CmMenuDone)) {
        Hide();
        ClearEvent(event);
    }
}

void CloseMenuBar(MenuBar* bar)
{
    if (bar)
        bar->Hide();
}
