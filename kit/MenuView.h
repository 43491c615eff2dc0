// The common part of the menu bar and the pull-down boxes: a table of up to 25 items
// with hot letters, the highlighted item, the open/focused state of this level, the
// walk over the menu tree that enables and disables commands, and the keyboard and
// mouse handling both kinds share.
//
// A menu tree is a bar (or a pop-up box) whose items open boxes, whose items may open
// boxes again. Only the current item's box can be open; HasFocus marks the innermost
// open level, which takes the keys. Every level gives an event first to its open
// box, so an event walks down to the focused level and back up:
//
//   bar --(current item open)--> box --(current item open)--> box (HasFocus)
//
// Ownership: a menu owns the boxes its items open and destroys them with itself.
// Those boxes are not children of any group; they reach the event source through
// the menu that holds them (OwnerMenu), the way other views go through their Owner.
#pragma once

#include "kit/MenuItem.h"
#include "kit/View.h"

#include <array>
#include <cstdint>
#include <string>

class MenuView : public View {
public:
    static constexpr int MaxItems = 25;
    static constexpr size_t MaxCaption = 79;

    // Kind.
    static constexpr uint8_t KindBar = 1;
    static constexpr uint8_t KindBox = 2;

    // DrawMask bits of menus (0x01 background and 0x02 frame as for every view).
    static constexpr uint16_t DmCurrentItem = 0x10;
    static constexpr uint16_t DmPreviousItem = 0x40;
    static constexpr uint16_t DmAllItems = 0x80;
    static constexpr uint16_t DmHighlightMove = DmCurrentItem | DmPreviousItem;

    explicit MenuView(const Rect& bounds);
    // Destroys the boxes the items open.
    ~MenuView() override;

    // --- virtual operations added by MenuView, in order ---------------------------------
    // Current + 1, wrapping to 0 after the last item (Previous is the caller's).
    virtual void NextItem();
    // Current - 1, wrapping to the last item before 0.
    virtual void PrevItem();
    // Takes the next free item: the caption (cut to 79 characters) loses its tildes and
    // keeps the position of its hot letter. The menu takes `subMenu` over (nullptr for a
    // command item); it becomes the box's OwnerMenu and ParentMenu. A full table refuses
    // the item (false) and destroys `subMenu`, which the menu was given.
    virtual bool AddItem(const std::string& caption, uint16_t command, std::unique_ptr<MenuBox> subMenu);
    // The first item whose hot letter matches the key: by its upper-cased character
    // (disabled or not), or by the letter's Alt code (enabled items only).
    virtual bool FindHotKey(const Event& event, bool& byAlt, int& index) const;
    // Clears Disabled on every item of the tree with this command (never on separators).
    virtual void EnableCommand(uint16_t command);
    // Sets Disabled on every item of the tree with this command that opens no box.
    virtual void DisableCommand(uint16_t command);
    // The item's rectangle; an empty one for an index outside the table.
    virtual void ItemRect(int index, Rect& rect) const = 0;
    // The current item is chosen: an enabled one turns the event into CmMenuDone and
    // posts `command`; a disabled one clears the event, a separator then ends the menus
    // (CmMenuDone) without a command.
    virtual void SelectItem(Event& event, uint16_t command);
    // Box only: placement beside the item that opens it, inside the screen.
    virtual void Position();

    // --- overrides ------------------------------------------------------------------------
    // Also Info := nullptr: the owner never repaints a menu on its own.
    void ClearEvent(Event& event) override;
    void HandleEvent(Event& event) override;
    // Boxes held by a menu have no Owner: they ask the menu that holds them.
    void GetEvent(Event& event) override;
    void GetEventShift(Event& event, uint8_t& shift) override;
    void GetRawEvent(Event& event) override;
    void PutEvent(Event& event) override;
    void PutEventShift(Event& event, uint8_t shift) override;

    // --- helpers ----------------------------------------------------------------------
    bool IsBar() const { return Kind == KindBar; }
    bool IsBox() const { return Kind == KindBox; }
    // The box the current item opens when it is open, else nullptr.
    MenuBox* OpenSubMenu() const;
    // Index of the item that opens `box`, or -1.
    int IndexOfSubMenu(const MenuBox* box) const;

    // --- fields -----------------------------------------------------------------------
    bool Active = false;   // open (bar: in menu mode; box: shown)
    bool HasFocus = false; // keys go to this level (false while one of its boxes is open)
    uint8_t Kind = 0;
    int Current = 0;  // the highlighted item
    int Previous = 0; // highlighted before the last change (repainted as normal)
    std::array<MenuItem, MaxItems> Items{};
    int Count = 0;
    // The menu whose item opened this one; nullptr for the bar and a pop-up box.
    MenuView* ParentMenu = nullptr;
    // The menu that holds this box in its table (it stays set while the box is used
    // as a pop-up, which clears ParentMenu).
    MenuView* OwnerMenu = nullptr;

protected:
    // Paints the parts every menu shares: the background (DrawMask 0x01) and the
    // 1-pixel frame around Bounds (DrawMask 0x02).
    void DrawMenuFrame();
    // Current := index, remembering the old one in Previous.
    void MoveCurrent(int index);
    // The item whose rectangle, widened by `widen` pixels left and right, holds the
    // point, searching from the last item down; -1 for none.
    int ItemAt(Point where, int widen) const;
    void OpenItem(int index);  // shows the item's box unless it is open
    void CloseItem(int index); // hides the item's box when it is open
    // Enter on an item or the release over it.
    void ChooseItem(Event& event, int index);
    // A menu without ParentMenu (the bar, a pop-up box) chooses an item itself.
    virtual void ChooseAtRoot(Event& event, const MenuItem& item) = 0;
    // The top of the tree this menu belongs to.
    MenuView* RootMenu();
    // Records a choice made in a box of a pop-up's tree; false when there is no
    // pop-up at the root (the choice is then posted as a command).
    virtual bool TakeChoice(uint16_t command);
    // CmMenuDone reached the top of the tree (the bar, a pop-up box).
    virtual void EndAtRoot(Event& event);

private:
    void HandleBarCommand(Event& event);
    void HandleMenuDone(Event& event);
    void HandleBarPress(Event& event);
    void HandlePressOutside(Event& event);
    void HandlePressInside(Event& event);
    void HandleHotKey(Event& event);
    void HandleFocusKey(Event& event);
    void HandleEscape(Event& event);
    // Follows the held button over the items; false when another menu took over.
    bool TrackMouse(Event& event);
    void FollowPointer(Point where);
    bool PointerHandsOver(Point where) const;
};
