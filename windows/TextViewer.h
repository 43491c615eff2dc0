// A view that shows a page of a text document in the kit's fixed-width text and
// scrolls it by lines and pages (keys and the scroll commands) and sideways by 8
// columns. Scrolling repaints row by row in the direction of the movement; loads
// and sideways moves repaint everything.
//
// Geometry: R = height div 14 rows, C = width div 8 - 1 columns; row r shows the
// characters LeftColumn .. LeftColumn + C - 1 of line TopLine + r at 5 pixels right
// of the left edge and 14 r + 1 below the top. Colours: 1 background, 2 text,
// 3 highlight (the buffer editor's cursor and typed digits).
//
// Its messages go through the program's user interface (User()), which shows them
// in the kit's message box.
#pragma once

#include "kit/View.h"
#include "windows/TextDocument.h"

#include <cstdint>
#include <memory>
#include <string>

class TextViewer : public View {
public:
    // DrawMask bits of the viewer (DmBody repaints everything).
    static constexpr uint16_t DmScrolledBack = 0x0010;    // rows from the top down
    static constexpr uint16_t DmScrolledForward = 0x0020; // rows from the bottom up

    static constexpr int TextLeft = 5; // the text starts 5 pixels right of the edge
    static constexpr int RowTop = 1;   // row r starts 14 r + 1 below the top

    // Reserve: the memory the document must leave free while it reads.
    TextViewer(const Rect& bounds, const std::string& fileName, uint32_t reserve);
    // Done: disposes of the document.
    ~TextViewer() override;

    // --- virtual operations added by TextViewer ---------------------------------------
    // Replaces the document by the file's lines; TopLine and LeftColumn stay. A name
    // that is empty or no readable file: the message "Nelze otevřít soubor" with the
    // name, and the current document stays (answer false); a file whose reading
    // fails gives the same message and leaves an empty document. A file too big for the
    // memory reserve or longer than 16380 lines: its beginning, with a message.
    virtual bool LoadFile(const std::string& fileName);

    // --- overrides ------------------------------------------------------------------------
    void HandleEvent(Event& event) override;
    void Draw() override;

    // --- helpers --------------------------------------------------------------------------
    int Rows() const;          // R
    int Columns() const;       // C
    int32_t LineCount() const; // 0 without a document
    // Paints row r (0-based) of the current page: its strip cleared, then its text.
    void DrawRow(int row);

    // The Czech messages, in the code page.
    static std::string CannotOpenText(const std::string& fileName);
    static std::string TooBigText(int32_t lines);
    static std::string TooManyLinesText();

    std::unique_ptr<TextDocument> Lines; // nullptr before the first successful load
    std::string FileName;                // the file last loaded, at most 79 characters
    int32_t TopLine = 1;                 // line (from 1) in the top row
    int32_t LeftColumn = 1;              // first character shown (from 1), 1 + 8 k
    uint32_t Reserve;
    bool Loaded = false; // the last LoadFile read its file

private:
    // The effect of a scroll key or command: the new mask, or 0 when it does nothing.
    uint16_t Scroll(uint16_t code, bool isCommand);
    void PaintRowText(int row);
    void ClearRow(int row);
};
