// Menus: the item table, the command walk over the menu tree, and the keyboard and
// mouse handling that the bar and the boxes share.
#include "kit/MenuView.h"

#include "kit/Commands.h"
#include "kit/Drawing.h"
#include "kit/MenuBox.h"
#include "platform/display/EventDriver.h"
#include "platform/display/Graphics.h"

MenuView::MenuView(const Rect& bounds) : View(bounds)
{
    Colours = &MenuColours;
    Options &= ~Selectable;
}

MenuView::~MenuView() = default;

// --- the item table ----------------------------------------------------------------------

void MenuView::NextItem()
{
    Current = Count > 0 ? (Current + 1) % Count : 0;
}

void MenuView::PrevItem()
{
    Current = Count > 0 ? (Current + Count - 1) % Count : 0;
}

bool MenuView::AddItem(const std::string& caption, uint16_t command, std::unique_ptr<MenuBox> subMenu)
{
    if (Count >= MaxItems)
        return false; // the pull-down handed over with the item goes with it
    std::string name = caption.substr(0, MaxCaption);
    const uint8_t hot = StripHotMark(name);
    MenuItem& item = Items[Count];
    item.Name = std::move(name);
    item.Command = command;
    item.Disabled = false;
    item.Hot = hot;
    if (subMenu) {
        subMenu->OwnerMenu = this;
        subMenu->ParentMenu = this;
    }
    item.SubMenu = std::move(subMenu);
    ++Count;
    return true;
}

bool MenuView::FindHotKey(const Event& event, bool& byAlt, int& index) const
{
    const uint8_t character = event.CharCode();
    for (int i = 0; i < Count; ++i) {
        const MenuItem& item = Items[i];
        const uint8_t letter = HotLetter(item.Name, item.Hot);
        if (letter == 0)
            continue;
        if (character != 0 && UpperCase(character) == UpperCase(letter)) {
            byAlt = false;
            index = i;
            return true;
        }
        const uint16_t alt = EventDriver::AltCode(static_cast<char>(letter));
        if (alt != 0 && event.KeyCode == alt && !item.Disabled) {
            byAlt = true;
            index = i;
            return true;
        }
    }
    return false;
}

void MenuView::EnableCommand(uint16_t command)
{
    for (int i = 0; i < Count; ++i) {
        MenuItem& item = Items[i];
        if (item.SubMenu)
            item.SubMenu->EnableCommand(command);
        // A separator shares command 0 with nothing that can be chosen: it stays off.
        if (item.Command == command && !item.IsSeparator())
            item.Disabled = false;
    }
}

void MenuView::DisableCommand(uint16_t command)
{
    for (int i = 0; i < Count; ++i) {
        MenuItem& item = Items[i];
        if (item.SubMenu)
            item.SubMenu->DisableCommand(command);
        else if (item.Command == command)
            item.Disabled = true;
    }
}

void MenuView::SelectItem(Event& event, uint16_t command)
{
    if (Current < 0 || Current >= Count) {
        ClearEvent(event);
        return;
    }
    const MenuItem& item = Items[Current];
    if (item.Disabled || item.IsSeparator()) {
        ClearEvent(event);
        if (item.IsSeparator())
            event = Event::ForCommand(CmMenuDone); // choosing a separator closes the menus
        return;
    }
    event = Event::ForCommand(CmMenuDone);
    if (!RootMenu()->TakeChoice(command)) {
        Event posted = Event::ForCommand(command);
        PutEvent(posted);
    }
}

void MenuView::Position() {}

MenuBox* MenuView::OpenSubMenu() const
{
    if (Current < 0 || Current >= Count)
        return nullptr;
    MenuBox* box = Items[Current].SubMenu.get();
    return box && box->Active ? box : nullptr;
}

int MenuView::IndexOfSubMenu(const MenuBox* box) const
{
    for (int i = 0; i < Count; ++i)
        if (box && Items[i].SubMenu.get() == box)
            return i;
    return -1;
}

// --- the event source, through the menu that holds a box --------------------------------

void MenuView::ClearEvent(Event& event)
{
    event.What = EvNothing;
    event.Info = nullptr;
}

void MenuView::GetEvent(Event& event)
{
    if (Owner)
        View::GetEvent(event);
    else if (OwnerMenu)
        OwnerMenu->GetEvent(event);
    else
        event = Event{};
}

void MenuView::GetEventShift(Event& event, uint8_t& shift)
{
    if (Owner) {
        View::GetEventShift(event, shift);
    } else if (OwnerMenu) {
        OwnerMenu->GetEventShift(event, shift);
    } else {
        event = Event{};
        shift = 0;
    }
}

void MenuView::GetRawEvent(Event& event)
{
    if (Owner)
        View::GetRawEvent(event);
    else if (OwnerMenu)
        OwnerMenu->GetRawEvent(event);
    else
        event = Event{};
}

void MenuView::PutEvent(Event& event)
{
    if (Owner)
        View::PutEvent(event);
    else if (OwnerMenu)
        OwnerMenu->PutEvent(event);
}

void MenuView::PutEventShift(Event& event, uint8_t shift)
{
    if (Owner)
        View::PutEventShift(event, shift);
    else if (OwnerMenu)
        OwnerMenu->PutEventShift(event, shift);
}

// --- helpers -----------------------------------------------------------------------------

void MenuView::DrawMenuFrame()
{
    // The frame's bevel is suppressed: menus get a flat 1-pixel frame instead.
    DrawFlatFrame(*this);
}

void MenuView::MoveCurrent(int index)
{
    Previous = Current;
    Current = index;
}

int MenuView::ItemAt(Point where, int widen) const
{
    for (int i = Count - 1; i >= 0; --i) {
        Rect r;
        ItemRect(i, r);
        r.AX -= widen;
        r.BX += widen;
        if (r.Contains(where))
            return i;
    }
    return -1;
}

void MenuView::OpenItem(int index)
{
    if (index < 0 || index >= Count)
        return;
    MenuBox* box = Items[index].SubMenu.get();
    if (box && !box->Active)
        box->Show();
}

void MenuView::CloseItem(int index)
{
    if (index < 0 || index >= Count)
        return;
    MenuBox* box = Items[index].SubMenu.get();
    if (box && box->Active)
        box->Hide();
}

void MenuView::ChooseItem(Event& event, int index)
{
    if (index < 0 || index >= Count)
        return;
    const MenuItem& item = Items[index];
    if (item.SubMenu) {
        OpenItem(index);
        ClearEvent(event);
    } else if (ParentMenu) {
        SelectItem(event, item.Command);
    } else {
        ChooseAtRoot(event, item);
    }
}

MenuView* MenuView::RootMenu()
{
    MenuView* menu = this;
    // A tree is at most 25 levels deep per item; the bound only guards a cycle.
    for (int depth = 0; menu->ParentMenu && depth < 256; ++depth)
        menu = menu->ParentMenu;
    return menu;
}

bool MenuView::TakeChoice(uint16_t)
{
    return false;
}

void MenuView::EndAtRoot(Event& event)
{
    ClearEvent(event);
}

// --- HandleEvent ---------------------------------------------------------------------------
// The steps run in this order on the same event; a step that consumes the event
// leaves nothing for the later ones.

void MenuView::HandleEvent(Event& event)
{
    if (MenuBox* box = OpenSubMenu())
        box->HandleEvent(event); // the open level below sees every event first
    if (event.What == EvNothing)
        return;
    HandleBarCommand(event);
    HandleMenuDone(event);
    HandleBarPress(event);
    HandlePressOutside(event);
    HandlePressInside(event);
    HandleHotKey(event);
    HandleFocusKey(event);
}

// CmMenu (F10) lights the bar's current item and enters menu mode.
void MenuView::HandleBarCommand(Event& event)
{
    if (!IsBar() || Active || Count == 0 || !event.IsCommand(CmMenu))
        return;
    Active = HasFocus = true;
    DrawParts(DmCurrentItem);
    ClearEvent(event);
}

// A level below finished with a choice: every open level closes on the way up.
void MenuView::HandleMenuDone(Event& event)
{
    if (!event.IsCommand(CmMenuDone))
        return;
    if (Active)
        Hide();
    if (!ParentMenu)
        EndAtRoot(event);
}

void MenuView::HandleBarPress(Event& event)
{
    if (!IsBar() || event.What != EvMouseDown || !ContainsPoint(event.Where))
        return;
    const bool wasActive = Active;
    const int index = ItemAt(event.Where, 0);
    Active = HasFocus = true;
    if (index < 0) {
        // The bare end of the bar: menu mode on the current item, no pull-down opened.
        DrawParts(DmCurrentItem);
    } else {
        MoveCurrent(index);
        if (Current != Previous)
            CloseItem(Previous);
        DrawParts(DmCurrentItem | (wasActive ? DmPreviousItem : 0));
        OpenItem(Current);
    }
    HasFocus = OpenSubMenu() == nullptr;
}

void MenuView::HandlePressOutside(Event& event)
{
    if (event.What != EvMouseDown || !Active || ContainsPoint(event.Where))
        return;
    if (ParentMenu) {
        if (ParentMenu->IsBar() && ParentMenu->ContainsPoint(event.Where))
            return; // the bar takes the press over
        Hide();
    } else {
        Hide();
        EndModal(CmCancel);
    }
}

void MenuView::HandlePressInside(Event& event)
{
    if (event.What != EvMouseDown || !Active || !ContainsPoint(event.Where))
        return;
    if (!TrackMouse(event))
        return; // another menu took the pointer over
    if (!ContainsPoint(event.Where))
        return; // released outside: nothing is chosen
    const int index = ItemAt(event.Where, 1);
    if (index < 0)
        return;
    FollowPointer(event.Where);
    ChooseItem(event, index);
}

bool MenuView::TrackMouse(Event& event)
{
    FollowPointer(event.Where);
    while (MouseEvent(event, EvMouseMove)) {
        if (PointerHandsOver(event.Where)) {
            // The menu under the pointer goes on with a press of its own.
            Event press = Event::ForMouse(EvMouseDown, event.Buttons ? event.Buttons : 1, event.Where.X, event.Where.Y);
            PutEvent(press);
            ClearEvent(event);
            return false;
        }
        FollowPointer(event.Where);
    }
    return true;
}

void MenuView::FollowPointer(Point where)
{
    const int index = ItemAt(where, 1);
    if (index < 0 || index == Current)
        return;
    // The old item's pull-down goes first: the repaint must not land on it.
    CloseItem(Current);
    MoveCurrent(index);
    DrawParts(DmHighlightMove);
    if (IsBar())
        OpenItem(Current);
}

bool MenuView::PointerHandsOver(Point where) const
{
    if (IsBar()) {
        const MenuBox* box = OpenSubMenu();
        return box && box->ContainsPoint(where);
    }
    return ParentMenu && ParentMenu->IsBar() && ParentMenu->ContainsPoint(where);
}

void MenuView::HandleHotKey(Event& event)
{
    if (event.What != EvKeyDown)
        return;
    bool byAlt = false;
    int index = -1;
    if (!FindHotKey(event, byAlt, index))
        return;
    if (byAlt) {
        if (!IsBar())
            return;
        CloseItem(Current);
        MoveCurrent(index);
        Active = HasFocus = true;
        DrawParts(DmHighlightMove);
        OpenItem(index);
        ClearEvent(event);
    } else if (HasFocus) {
        MoveCurrent(index);
        DrawParts(DmHighlightMove);
        event.KeyCode = KbEnter; // chosen as if Enter had been pressed on it
    }
}

void MenuView::HandleFocusKey(Event& event)
{
    if (event.What != EvKeyDown || !HasFocus)
        return;
    switch (event.KeyCode) {
    case KbEsc: HandleEscape(event); break;
    case KbEnter: ChooseItem(event, Current); break;
    case KbHome:
    case KbPgUp:
    case KbEnd:
    case KbPgDn:
        if (Count == 0)
            break;
        MoveCurrent((event.KeyCode == KbHome || event.KeyCode == KbPgUp) ? 0 : Count - 1);
        DrawParts(DmHighlightMove);
        ClearEvent(event);
        break;
    default: break;
    }
}

void MenuView::HandleEscape(Event& event)
{
    if (IsBar()) {
        HasFocus = Active = false;
        DrawParts(DmCurrentItem);
        ClearEvent(event);
        return;
    }
    Hide();
    if (!ParentMenu) {
        EndModal(CmCancel);
        ClearEvent(event);
    } else if (ParentMenu->IsBox()) {
        ClearEvent(event); // only this level closes
    }
    // Under the bar the Esc goes on: the bar, focused again, leaves menu mode too.
}
