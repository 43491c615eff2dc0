// A pull-down menu: a column of 16-pixel items under a bar item or beside a box item,
// or a pop-up run on its own with Execute. It sizes itself to its captions as they
// are added, keeps itself inside the screen, and saves the pixels under it while it
// is open and puts them back when it closes.
//
// Geometry (A/B = Bounds corners), item i:
//   rectangle   (AX+1, AY+16i+2)-(BX-1, AY+16i+16)
//   caption     at (AX+3, AY+16i+2), a submenu's triangle 0x10 at (BX-11, AY+16i+3)
//   separator   the line (AX+1, AY+16i+9)-(BX-1, AY+16i+9)
//   height      BY = AY + 16*Count + 2; the frame runs 1 pixel outside Bounds
#pragma once

#include "kit/MenuView.h"

#include <cstdint>
#include <vector>

class MenuBox : public MenuView {
public:
    static constexpr int ItemHeight = 16;
    // BoxOptions.
    static constexpr uint8_t WidenToCaption = 0x01; // each added caption may widen the box
    static constexpr uint8_t InitialBoxOptions = 0x03;

    // Bounds grow by 1 pixel on every side; the height follows the items.
    explicit MenuBox(const Rect& bounds);

    // --- virtual operation added by MenuBox ----------------------------------------------
    // Takes the next free item as a separator line; false when the table is full.
    virtual bool AddSeparator();

    // --- overrides ------------------------------------------------------------------------
    // Also widens the box to 8 * (caption length) + 5 pixels and sets its height.
    bool AddItem(const std::string& caption, uint16_t command, std::unique_ptr<MenuBox> subMenu) override;
    void ItemRect(int index, Rect& rect) const override;
    // Under a bar item at (item AX, bar BY + 2), beside a box item at (item AX + 20,
    // item BY + 3); then shifted until BY < ScreenRect.BY, AY > ScreenRect.AY and
    // BX <= ScreenRect.BX - 3.
    void Position() override;
    void Draw() override;
    // Places the box, saves the pixels under it and its frame, paints it and takes
    // the focus from the menu that opened it.
    void Show() override;
    // Closes its open box first, puts the saved pixels back, gives the focus back.
    void Hide() override;
    void HandleEvent(Event& event) override; // the shared handling, then Up and Down
    // The pop-up run: shown, fed events until an item is chosen (its command) or the
    // box is left (CmCancel), hidden. The box needs an event source: an Owner (run it
    // with ExecView) or a menu that holds it.
    uint16_t Execute() override;

    // --- fields -----------------------------------------------------------------------
    std::vector<uint8_t> SavedImage; // the pixels under the open box (BGI image layout)
    uint32_t SavedImageSize = 0;
    uint8_t BoxOptions = InitialBoxOptions;

protected:
    void ChooseAtRoot(Event& event, const MenuItem& item) override;
    bool TakeChoice(uint16_t command) override;
    void EndAtRoot(Event& event) override;

private:
    void FitHeight();
    void KeepInsideScreen();
    void SaveBackground();
    void RestoreBackground();
    void DrawItem(int index);
    void StepOver(bool down); // Down/Up: the next item that is not a separator

    Point SavedAt;             // where the saved pixels go back
    bool PopUpRunning = false; // inside Execute
    bool HaveChoice = false;   // a box of the pop-up's tree chose Choice
    uint16_t Choice = 0;
};
