// The menu bar across the top of the screen: a row of items, each opening a pull-down
// box. It is idle until F10 (CmMenu), Alt with a hot letter or a click puts it into
// menu mode; the application then feeds it every event until it leaves menu mode
// and calls CloseMenuBar.
//
// Geometry: items are laid out from x = AX+1; an item whose caption has n characters
// occupies (x-1, AY)-(x+8n+3, BY), its caption is drawn at (x, AY+1), a line follows
// at x+8n+4, and the next item starts at x+8n+6.
#pragma once

#include "kit/MenuBox.h" // the pull-downs its items own
#include "kit/MenuView.h"

class MenuBar : public MenuView {
public:
    explicit MenuBar(const Rect& bounds);

    // The empty rectangle for an index outside the table.
    void ItemRect(int index, Rect& rect) const override;
    void Draw() override;
    // Paints the bar. (Menu mode starts by events, not by showing the bar.)
    void Show() override;
    // Leaves menu mode: the open pull-down closes, the current item is painted normal.
    void Hide() override;
    // The shared handling, then Left and Right (moving an open pull-down along) and
    // Down (opening the current item's pull-down).
    void HandleEvent(Event& event) override;

protected:
    // A bar item without a pull-down: its command is posted and menu mode ends.
    void ChooseAtRoot(Event& event, const MenuItem& item) override;

private:
    void DrawItem(int index);
    void MoveAlong(Event& event);
};

// Closes the open pull-down, leaves menu mode and paints the current item normal.
void CloseMenuBar(MenuBar* bar);
