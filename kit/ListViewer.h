// A column of text rows taken from a collection, with a highlighted focused item,
// keyboard and mouse navigation, and scrolling while the button is held above or
// below the rows. The focused item, the first shown item and the cursor row are
// plain ints, so lists of any length scroll to their end.
//
// Geometry: row r occupies (AX+8, AY+16r+1)-(BX-8, AY+16r+15); its text stands at
// (AX+8, AY+16r+2) and is cut to (BX - AX - 15) / 8 characters.
#pragma once

#include "kit/Collection.h"
#include "kit/View.h"

#include <cstdint>
#include <memory>
#include <string>

class ListViewer : public View {
public:
    static constexpr int RowHeight = 16;
    static constexpr uint32_t ScrollDelayMs = 100; // one row per 100 ms while held outside
    // ListOptions.
    static constexpr uint16_t KeysWhenSelected = 0x0001; // keys act only while Selected
    // DrawMask bits of the rows (0x08 also repaints the focused row).
    static constexpr uint16_t DmFocusedRow = 0x10;
    static constexpr uint16_t DmPreviousRow = 0x20;
    static constexpr uint16_t DmOtherRows = 0x40;
    static constexpr uint16_t DmRowMove = DmFocusedRow | DmPreviousRow; // 0x30
    static constexpr uint16_t DmScroll = DmRowMove | DmOtherRows;       // 0x70
    static constexpr uint16_t DmAfterPaint = 0xFFBC;

    ListViewer(const Rect& bounds, int rows);

    // --- virtual operations added by ListViewer -------------------------------------------
    // The text of item `index`, at most maxLength characters: the collection's own
    // text (a TextCollection's strings); descendants write other items.
    virtual void GetText(std::string& text, int index, int maxLength);
    // Takes the new collection (nullptr: none), destroys the old one, Reset.
    virtual void SetList(std::unique_ptr<Collection> list);

    // --- overrides ------------------------------------------------------------------------
    void Draw() override;
    void HandleEvent(Event& event) override;

    // --- other operations -------------------------------------------------------------
    // Focused, PrevFocused, TopItem, CursorRow := 0; DrawMask := all.
    void Reset();
    int ItemCount() const { return List ? List->Count() : 0; }
    // Whether the point lies on the focused item's row (a double click confirms it).
    bool IsOnFocusedItem(Point where) const;
    Rect RowRect(int row) const; // corners inclusive, as painted
    int MaxTextLength() const;   // characters a row shows

    // --- fields -----------------------------------------------------------------------
    std::unique_ptr<Collection> List; // nullptr = empty
    int Focused = 0;                  // the focused item
    int PrevFocused = 0;              // focused before the last change
    int Rows;                         // visible rows
    int TopItem = 0;                  // the item in the first row
    int CursorRow = 0;                // the focused item's row (Focused = TopItem + CursorRow)
    uint16_t ListOptions = 0;

private:
    void DrawRow(int row, bool focused);
    void TrackMouse(Event& event);
    void FollowPointer(Point where, bool press);
    void HandleKey(Event& event);
    int PageStep() const { return Rows > 1 ? Rows - 1 : 1; }
    uint16_t KeyHome();
    uint16_t KeyUp();
    uint16_t KeyPgUp();
    uint16_t KeyEnd();
    uint16_t KeyDown();
    uint16_t KeyPgDn();
};
