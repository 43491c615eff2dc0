// Colour tables: per class a length byte and up to 15 colour numbers (0-15), indexed
// by meaning. Common indexes: 1 background (also the erasing colour of brackets and
// marks), 2 normal text and foreground, 3 text of the selected view, 9 light bevel
// edge, 10 dark bevel edge, 11 disabled background or marks, 12 disabled text.
// Menus and list viewers give 11-14 meanings of their own.
//
// Stored form (16 bytes, one entry of a "Palettes" row):
//   offset 0: length (15, or 0 for an empty row)   offsets 1-15: colours of indexes 1-15
//
// Each class has one table, a global below. The application fills them at start from
// the palette rows of the colour scheme in use (ClassColours gives the table of a row);
// until then they hold the colour scheme's rows (scheme 2), so the kit draws right
// before any palette is loaded.
#pragma once

#include <array>
#include <cstdint>
#include <span>

// The common meanings of a table's indexes, as GetColor takes them.
namespace ColourRole {
inline constexpr int Background = 1;          // also the erasing colour of brackets and marks
inline constexpr int Text = 2;                // normal text and foreground
inline constexpr int SelectedText = 3;        // text of the selected view
inline constexpr int LightEdge = 9;           // the light edge of a bevel
inline constexpr int DarkEdge = 10;           // the dark edge of a bevel
inline constexpr int DisabledBackground = 11; // disabled background or marks
inline constexpr int DisabledText = 12;
} // namespace ColourRole

// A colour number of the screen's palette, not an index of a table: the frame of
// the screen and the XOR outline of a window being moved.
inline constexpr int WhiteColour = 15;

struct ColourTable {
    static constexpr int StoredSize = 16;

    uint8_t Length = 15;
    std::array<uint8_t, 15> Entries{};

    // Index 0 is the length byte, 1-15 the colours; anything else gives 0.
    uint8_t operator[](int index) const
    {
        if (index == 0)
            return Length;
        if (index < 1 || index > 15)
            return 0;
        return Entries[index - 1];
    }
    static ColourTable FromStored(std::span<const uint8_t, StoredSize> bytes);
    friend bool operator==(const ColourTable&, const ColourTable&) = default;
};

// The palette rows the kit's classes and the program's windows use.
inline constexpr int FirstPaletteRow = 1000;
inline constexpr int LastPaletteRow = 1024;

extern ColourTable ViewColours;         // 1000: every view that sets no table of its own
extern ColourTable WindowColours;       // 1001: windows inserted into the desktop
extern ColourTable CheckBoxColours;     // 1002
extern ColourTable RadioButtonsColours; // 1003
extern ColourTable InputLineColours;    // 1004
extern ColourTable ButtonColours;       // 1005
extern ColourTable DialogColours;       // 1006: dialogs and modal windows
extern ColourTable ListViewerColours;   // 1007
extern ColourTable GraphicsAppColours;  // 1008: the application itself
extern ColourTable ApplicationColours;  // 1009: replaced by 1008 during construction
extern ColourTable MenuColours;         // 1010: menu bar and menu boxes
extern ColourTable StatusLineColours;   // 1011
extern ColourTable ScrollBarColours;    // 1012
extern ColourTable TextViewerColours;   // 1020
extern ColourTable MessageBoxColours;   // 1023
extern ColourTable IconButtonColours;   // 1024

// The class table a palette row fills, or nullptr for rows no class uses.
ColourTable* ClassColours(int row);
// The built-in value of a row for colour scheme 2 (what the tables start with).
ColourTable DefaultColours(int row);
// Puts every class table back to its built-in value.
void ResetClassColours();
