// The class colour tables and their built-in values (the colour scheme's rows).
#include "kit/ColourTable.h"

namespace {
// One palette row: its number, the live class table it fills and the built-in colours. The rows
// are constant, but the tables they point at can be written.
struct Row {
    int Number;
    ColourTable* Table;
    // Position 0 holds index 1, as the length is not kept here: the 0x2 that starts row 1005 is
    // the button's background.
    std::array<uint8_t, 15> Colours;
};

// Scheme 2 (colour) of every palette row a class uses, indexes 1-15.
constexpr Row Rows[] = {
    {1000, &ViewColours, {0x1, 0xF, 0xF, 0, 0, 0, 0, 0, 0xF, 0, 0, 0, 0, 0, 0}},
    {1001, &WindowColours, {0x8, 0x7, 0xF, 0, 0, 0, 0, 0, 0xF, 0, 0, 0, 0, 0, 0}},
    {1002, &CheckBoxColours, {0x3, 0x0, 0xF, 0x3, 0xE, 0, 0, 0, 0xF, 0, 0x8, 0, 0, 0, 0}},
    {1003, &RadioButtonsColours, {0x3, 0x0, 0xF, 0x3, 0xE, 0, 0, 0, 0xF, 0, 0x8, 0, 0, 0, 0}},
    {1004, &InputLineColours, {0x1, 0x7, 0xF, 0, 0, 0, 0, 0, 0xF, 0, 0x7, 0x8, 0, 0, 0}},
    {1005, &ButtonColours, {0x2, 0x0, 0xF, 0x2, 0xE, 0, 0, 0, 0xF, 0, 0x7, 0x8, 0x8, 0, 0}},
    {1006, &DialogColours, {0x7, 0x0, 0xF, 0, 0, 0, 0, 0, 0xF, 0, 0xF, 0, 0xF, 0, 0}},
    {1007, &ListViewerColours, {0x3, 0x0, 0xF, 0x3, 0xE, 0, 0, 0, 0xF, 0, 0x2, 0xF, 0x3, 0xF, 0}},
    {1008, &GraphicsAppColours, {0x1, 0x7, 0xF, 0, 0, 0, 0, 0, 0xF, 0, 0, 0, 0, 0, 0}},
    {1009, &ApplicationColours, {0x1, 0x7, 0xF, 0, 0, 0, 0, 0, 0xF, 0, 0, 0, 0, 0, 0}},
    {1010, &MenuColours, {0x7, 0x0, 0xF, 0x3, 0x4, 0, 0, 0, 0xF, 0, 0x2, 0xF, 0x8, 0x7, 0}},
    {1011, &StatusLineColours, {0x7, 0x0, 0xF, 0x3, 0x4, 0, 0, 0, 0xF, 0, 0x2, 0xF, 0x8, 0x7, 0}},
    {1012, &ScrollBarColours, {0x8, 0x0, 0xF, 0, 0, 0, 0, 0, 0xF, 0, 0x7, 0x7, 0x7, 0, 0}},
    {1020, &TextViewerColours, {0x3, 0x0, 0xF, 0x3, 0xE, 0, 0, 0, 0xF, 0, 0x2, 0xF, 0x3, 0xF, 0}},
    {1023, &MessageBoxColours, {0xC, 0xE, 0xE, 0, 0, 0, 0, 0, 0xF, 0, 0, 0, 0, 0, 0}},
    {1024, &IconButtonColours, {0x7, 0xF, 0xF, 0, 0, 0, 0, 0, 0xF, 0, 0, 0, 0, 0, 0}},
};

// Being constexpr, it lets the constinit tables below be filled at compile time, so they hold
// their colours before any constructor of a global object runs.
constexpr ColourTable Table(const std::array<uint8_t, 15>& colours)
{
    ColourTable t;
    t.Length = 15;
    t.Entries = colours;
    return t;
}

// Searches by number because the numbers have gaps: 1012 is followed by 1020, so 1015 gives
// nullptr.
const Row* FindRow(int number)
{
    for (const Row& row : Rows)
        if (row.Number == number)
            return &row;
    return nullptr;
}
} // namespace

// These definitions pick their row by position, while the functions below search by number. A row
// inserted or moved in Rows shifts the positions, and each table here must still get the row whose
// Table points at it.
constinit ColourTable ViewColours = Table(Rows[0].Colours);
constinit ColourTable WindowColours = Table(Rows[1].Colours);
constinit ColourTable CheckBoxColours = Table(Rows[2].Colours);
constinit ColourTable RadioButtonsColours = Table(Rows[3].Colours);
constinit ColourTable InputLineColours = Table(Rows[4].Colours);
constinit ColourTable ButtonColours = Table(Rows[5].Colours);
constinit ColourTable DialogColours = Table(Rows[6].Colours);
constinit ColourTable ListViewerColours = Table(Rows[7].Colours);
constinit ColourTable GraphicsAppColours = Table(Rows[8].Colours);
constinit ColourTable ApplicationColours = Table(Rows[9].Colours);
constinit ColourTable MenuColours = Table(Rows[10].Colours);
constinit ColourTable StatusLineColours = Table(Rows[11].Colours);
constinit ColourTable ScrollBarColours = Table(Rows[12].Colours);
// From here position and number no longer run together: Rows[13] is row 1020, Rows[14] is 1023.
constinit ColourTable TextViewerColours = Table(Rows[13].Colours);
constinit ColourTable MessageBoxColours = Table(Rows[14].Colours);
constinit ColourTable IconButtonColours = Table(Rows[15].Colours);

// The length byte is taken as it stands and does not limit the copy: all 15 colours are read. A
// stored 0x1F becomes 0x0F.
ColourTable ColourTable::FromStored(std::span<const uint8_t, StoredSize> bytes)
{
    ColourTable t;
    t.Length = bytes[0];
    for (int i = 0; i < 15; ++i)
        t.Entries[i] = bytes[i + 1] & 0x0F; // only the 16 EGA/VGA colours exist
    return t;
}

// Hands out the live table, so writing through the pointer recolours every view that points at it.
ColourTable* ClassColours(int row)
{
    const Row* found = FindRow(row);
    return found ? found->Table : nullptr;
}

ColourTable DefaultColours(int row)
{
    const Row* found = FindRow(row);
    // An unused row gives a default table, whose length is 15 with all colours 0, not an empty
    // one.
    return found ? Table(found->Colours) : ColourTable{};
}

// Assigns into the existing tables, so the pointers views hold stay valid. Nothing is repainted
// here.
void ResetClassColours()
{
    for (const Row& row : Rows)
        *row.Table = Table(row.Colours);
}
