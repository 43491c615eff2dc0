// Pull-down and pop-up menu boxes: sizing, placement inside the screen, the saved
// pixels under an open box, painting, Up and Down, and the pop-up run.
#include "kit/MenuBox.h"

#include "kit/ColourTable.h"
#include "kit/Commands.h"
#include "kit/Drawing.h"
#include "kit/Globals.h"
#include "platform/display/EventDriver.h"
#include "platform/display/Graphics.h"

MenuBox::MenuBox(const Rect& bounds) : MenuView(bounds)
{
    State |= Raised;
    Bounds.Grow(1, 1);
    Kind = KindBox;
}

bool MenuBox::AddItem(const std::string& caption, uint16_t command, std::unique_ptr<MenuBox> subMenu)
{
    if (!MenuView::AddItem(caption, command, std::move(subMenu)))
        return false;
    const int width = CharWidth * static_cast<int>(Items[Count - 1].Name.size()) + 5;
    if ((BoxOptions & WidenToCaption) && Bounds.Width() < width)
        Bounds.BX = Bounds.AX + width;
    FitHeight();
    return true;
}

bool MenuBox::AddSeparator()
{
    if (Count >= MaxItems)
        return false;
    MenuItem& item = Items[Count];
    item.Name.assign(1, MenuItem::SeparatorMark);
    item.Command = 0;
    item.Disabled = true;
    item.Hot = 0;
    item.SubMenu.reset();
    ++Count;
    // The box grows for the separator too: one added last must lie inside the saved area.
    FitHeight();
    return true;
}

void MenuBox::FitHeight()
{
    Bounds.BY = Bounds.AY + ItemHeight * Count + 2;
}

void MenuBox::ItemRect(int index, Rect& rect) const
{
    if (index < 0 || index >= Count) {
        rect = Rect();
        return;
    }
    const int top = Bounds.AY + ItemHeight * index;
    rect = Rect(Bounds.AX + 1, top + 2, Bounds.BX - 1, top + 16);
}

// --- placement -------------------------------------------------------------------------------

void MenuBox::Position()
{
    if (ParentMenu) {
        int index = ParentMenu->IndexOfSubMenu(this);
        if (index < 0)
            index = ParentMenu->Current;
        Rect item;
        ParentMenu->ItemRect(index, item);
        if (ParentMenu->IsBar())
            MoveTo(item.AX, ParentMenu->Bounds.BY + 2);
        else
            MoveTo(item.AX + 20, item.BY + 3);
    }
    // A pop-up is kept inside the screen as well: a part off the screen could neither
    // be seen nor clicked.
    KeepInsideScreen();
}

// The result of shifting one pixel at a time, computed at once: up until the bottom
// is above the screen's last row, down until the top is below its first row (the
// top wins for a box taller than the screen), left until the right edge keeps 3
// pixels from the screen's right edge.
void MenuBox::KeepInsideScreen()
{
    if (Bounds.BY >= ScreenRect.BY)
        MoveBy(0, ScreenRect.BY - 1 - Bounds.BY);
    if (Bounds.AY <= ScreenRect.AY)
        MoveBy(0, ScreenRect.AY + 1 - Bounds.AY);
    if (Bounds.BX > ScreenRect.BX - 3)
        MoveBy(ScreenRect.BX - 3 - Bounds.BX, 0);
}

// --- the saved pixels ----------------------------------------------------------------------

void MenuBox::SaveBackground()
{
    Rect area = Bounds.Grown(1, 1).Intersection(ScreenRect);
    SavedImage.clear();
    SavedImageSize = 0;
    if (area.BX < area.AX || area.BY < area.AY)
        return; // nothing of the box is on the screen
    SavedImageSize = Graphics::ImageSize(area.AX, area.AY, area.BX, area.BY);
    SavedImage.resize(SavedImageSize);
    Gfx().GetImage(area.AX, area.AY, area.BX, area.BY, SavedImage);
    SavedAt = area.A();
}

void MenuBox::RestoreBackground()
{
    if (!SavedImage.empty())
        Gfx().PutImage(SavedAt.X, SavedAt.Y, SavedImage, Bgi::CopyPut);
    SavedImage.clear();
    SavedImage.shrink_to_fit();
    SavedImageSize = 0;
}

// --- show, hide, paint -----------------------------------------------------------------------

void MenuBox::Show()
{
    if (Active)
        return; // open already: saving again would lose the pixels under it
    PointerGuard guard;
    Position();
    SaveBackground();
    View::Show();
    DrawParts(DmAll);
    Active = HasFocus = true;
    if (ParentMenu)
        ParentMenu->HasFocus = false;
}

void MenuBox::Hide()
{
    if (!Active && SavedImage.empty())
        return;
    PointerGuard guard;
    for (int i = 0; i < Count; ++i)
        CloseItem(i);
    RestoreBackground();
    View::Hide();
    Active = HasFocus = false;
    if (ParentMenu)
        ParentMenu->HasFocus = true;
}

void MenuBox::Draw()
{
    if (!HasState(Shown))
        return; // a closed box has nothing on the screen (and no pixels saved under it)
    PointerGuard guard;
    DrawMenuFrame();
    for (int i = 0; i < Count; ++i) {
        const bool paint = (i == Current && (DrawMask & DmCurrentItem)) ||
                           (i == Previous && (DrawMask & DmPreviousItem)) || (DrawMask & DmAllItems);
        if (paint)
            DrawItem(i);
    }
    DrawMask &= ~(DmBody | DmBevel);
}

void MenuBox::DrawItem(int index)
{
    Graphics& g = Gfx();
    const MenuItem& item = Items[index];
    const bool current = index == Current;
    Rect r;
    ItemRect(index, r);
    g.SetFillStyle(Bgi::SolidFill, GetColor(current && !item.IsSeparator() ? 11 : 1));
    g.Bar(r.AX, r.AY, r.BX, r.BY);
    const int top = Bounds.AY + ItemHeight * index;
    if (item.IsSeparator()) {
        g.SetColor(GetColor(ColourRole::DarkEdge));
        g.Line(Bounds.AX + 1, top + 9, Bounds.BX - 1, top + 9);
        return;
    }
    const int colour = GetColor(current ? (item.Disabled ? 14 : 12) : (item.Disabled ? 13 : 2));
    DrawTextHot(Bounds.AX + 3, top + 2, item.Name, colour, item.Hot);
    if (item.SubMenu)
        DrawText(Bounds.BX - 11, top + 3, "\x10", colour); // a right-pointing triangle
}

// --- events ----------------------------------------------------------------------------------

void MenuBox::HandleEvent(Event& event)
{
    MenuView::HandleEvent(event);
    if (event.What != EvKeyDown || !HasFocus || Count == 0)
        return;
    if (event.KeyCode != KbDown && event.KeyCode != KbUp)
        return;
    StepOver(event.KeyCode == KbDown);
    DrawParts(DmHighlightMove);
    ClearEvent(event);
}

// Separators are stepped over; disabled items are not (they show what exists).
void MenuBox::StepOver(bool down)
{
    const int start = Current;
    for (int steps = 0; steps < Count; ++steps) {
        if (down)
            NextItem();
        else
            PrevItem();
        if (!Items[Current].IsSeparator())
            break;
    }
    Previous = start;
}

void MenuBox::ChooseAtRoot(Event& event, const MenuItem& item)
{
    if (item.IsSeparator())
        EndModal(CmCancel); // a separator ends the menu without a choice
    else if (!item.Disabled)
        EndModal(item.Command);
    ClearEvent(event);
}

bool MenuBox::TakeChoice(uint16_t command)
{
    if (!PopUpRunning)
        return false;
    Choice = command;
    HaveChoice = true;
    return true;
}

void MenuBox::EndAtRoot(Event& event)
{
    // A box of the pop-up's own tree made the choice (or a separator ended it).
    if (PopUpRunning)
        EndModal(HaveChoice ? Choice : CmCancel);
    ClearEvent(event);
}

uint16_t MenuBox::Execute()
{
    if (!Owner && !OwnerMenu)
        return CmCancel; // nothing would ever deliver an event
    ParentMenu = nullptr;
    PopUpRunning = true;
    HaveChoice = false;
    Show();
    Active = HasFocus = true;
    RunModalLoop();
    Hide();
    PopUpRunning = false;
    return EndState;
}
