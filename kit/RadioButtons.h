// A column of radio buttons, 16 pixels a row: one item is chosen. Up and Down step
// over items that cannot be chosen, each item's hot letter chooses it, and a press
// follows the pointer until the release. EnableMask says which items can be chosen.
#pragma once

#include "kit/View.h"

#include <cstdint>
#include <string>
#include <vector>

class RadioButtons : public View {
public:
    static constexpr int MaxItems = 256;
    static constexpr int RowHeight = 16;
    static constexpr uint16_t DrawnMask = 0xFFDC; // what Draw leaves in DrawMask

    // RadioOptions.
    static constexpr uint16_t ArrowsNeedFocus = 0x0001; // Up/Down act only while Selected

    struct Item {
        std::string Text; // without tildes
        uint8_t Hot = 0;
        uint16_t Help = 0; // help context of the item; 0 = the control's own
    };

    explicit RadioButtons(const Rect& bounds);

    // Appends an item (ignored once MaxItems are there).
    void AddItem(const std::string& text);
    bool IsEnabled(int index) const;

    // --- virtual operations added by RadioButtons --------------------------------
    virtual void SetSel(int index);

    // --- overrides ------------------------------------------------------------------
    void Draw() override;
    void HandleEvent(Event& event) override;
    uint16_t GetHelpCtx() override;

    std::vector<Item> Items; // ItemTexts, ItemHot, ItemHelp; ItemCount is its size
    int PrevSel = 0;
    int Sel = 0;
    uint16_t RadioOptions = ArrowsNeedFocus;
    uint32_t EnableMask = 0x7FFFFFFF;

    int ItemCount() const { return static_cast<int>(Items.size()); }

private:
    void DrawItem(int index);
    bool StepSelection(int step);
    bool ChooseByHotLetter(uint16_t keyCode);
    void TrackPress(Event& event);
    int ItemAt(Point where) const;
    void SettleOnEnabled();
};
