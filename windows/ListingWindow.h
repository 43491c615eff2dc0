// The window that shows a hexadecimal dump (BUFFER.TMP, READ.TMP) or the difference
// list (COMP.TMP): a text viewer with a scroll bar and seven buttons, and, on the
// edit command, a hex editor over the dump lines it shows. While editing, a
// blinking cursor sits under one hexadecimal digit of the visible lines; a typed
// digit replaces it at once in the listing and in the buffer; Enter ends editing
// and keeps the changes, Esc asks "Save changes ?" and, on any answer but Yes, puts
// the buffer back as it was before editing began.
//
// Layout (W, H: the window's width and height; relative to its corner):
//   viewer      (6, 20)-(W - 20, H - 27)
//   scroll bar  (W - 17, 20)-(W - 9, H - 27)
//   buttons     y = H - 22 .. H - 6, from x = 9 to 355
//
// Dump line positions (1-based): byte k's digits at 7 + 3k (k < 8) or 9 + 3k
// (k >= 8), its character at 59 + k. Nibble column c (0-31) is the digit at
// 7 + c + c div 2, plus 2 when c > 15. The editor works with the listing's first
// column in view; entering edit mode brings it back there.
//
// Its messages and questions go through the program's user interface (User()),
// which shows them in the kit's message box.
#pragma once

#include "kit/Dialog.h"
#include "platform/Memory.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class ScrollBar;
class TextViewer;

class ListingWindow : public Dialog {
public:
    static constexpr uint32_t ViewerReserve = 24576;
    static constexpr uint32_t EditMemoryNeeded = 10240; // in one free block
    static constexpr uint16_t EditHelpCtx = 10500;
    static constexpr size_t MaxName = 79; // title and file name
    static constexpr int LastColumn = 31;
    static constexpr int BlinkTicks = 3; // the cursor flips after more than 2 ticks

    // String numbers.
    static constexpr uint32_t StrSaveChanges = 22000;     // "Save changes ?"
    static constexpr uint32_t StrInsufficientRam = 22002; // "Insufficient RAM."

    // Bounds relative to the owner's corner. Loads the file into the viewer (which
    // reports a missing or oversized file).
    ListingWindow(const Rect& bounds, const std::string& title, const std::string& fileName);
    // Out of line: the saved copy's type is complete only in the source.
    ~ListingWindow() override;

    // The dialog behaviour, the scroll bar synchronisation, then the edit command.
    void HandleEvent(Event& event) override;
    // 10500 while editing.
    uint16_t GetHelpCtx() override;

    // --- for the buffer commands ---------------------------------------------------------
    // Shows the viewer's file again under a new title (cut to 79 characters): the
    // viewer reloads it, the scroll bar follows the new lines and the window is
    // repainted.
    void Reload(const std::string& fileName, const std::string& title);

    // --- the edit cursor ---------------------------------------------------------------------
    // Screen position of the cursor's two lines for a nibble column and a row.
    int CursorX(int column) const;
    int CursorY(int row) const;
    int VisibleRows() const;
    // The cursor in the highlight colour while BlinkOn, else in the background colour
    // (which erases it).
    void DrawCursor();
    // The 1-based position of nibble column c in a dump line.
    static int NibblePosition(int column);

    TextViewer* Viewer;    // owned by the window
    ScrollBar* VScrollBar; // owned by the window
    uint16_t LastTop = 1;
    double LastPosition = 0;
    int16_t EditColumn = 0;
    int16_t EditRow = 0;
    bool BlinkOn = false;
    uint32_t BlinkStart = 0;
    bool Editing = false;

private:
    struct Target {
        int Column;
        int Row;
    };

    void EditBuffer(Event& event);
    void RunEditLoop();
    void Blink();
    void EditEvent(Event& event);
    Target ClickTarget(const Event& event) const;
    bool KeyTarget(uint16_t keyCode, Target& target) const;
    bool OverwriteNibble(uint8_t digit);
    void PaintCell(int x, int y, char c);
    void LeaveEditing(bool abandon);
    void RestoreBuffer();
    void RebuildDumpLines();

    // The buffer as it was when editing began, charged to the memory simulation.
    struct SavedBuffer;
    std::unique_ptr<SavedBuffer> saved_;
};
