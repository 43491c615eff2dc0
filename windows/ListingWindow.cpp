// The listing window: construction, the scroll bar synchronisation, and the hex
// editor of the edit command with its blinking cursor and per-digit repaints.
#include "windows/ListingWindow.h"

#include "buffer/Buffer.h"
#include "buffer/DumpFile.h"
#include "kit/Button.h"
#include "kit/ColourTable.h"
#include "kit/Commands.h"
#include "kit/Drawing.h"
#include "kit/ScrollBar.h"
#include "platform/Clock.h"
#include "platform/Utility.h"
#include "platform/display/EventDriver.h"
#include "platform/display/Graphics.h"
#include "platform/display/GraphicsStateGuard.h"
#include "services/Resources.h"
#include "userport/UserInterface.h"
#include "windows/Commands.h"
#include "windows/TextViewer.h"
#include "windows/TextWindow.h"

#include <algorithm>

namespace {

// The glyphs 18h and 19h: up and down arrows.
constexpr ButtonPlace ListingButtons[] = {
    {9, 41, "\x18", CmLineUp},        {45, 77, "\x19", CmLineDown},      {81, 133, "Pg~U~p", CmPageUp},
    {137, 189, "Pg~D~n", CmPageDown}, {193, 245, "~H~ome", CmFirstLine}, {249, 301, "~E~nd", CmLastPage},
    {305, 355, "~Z~oom", CmZoom},
};

// Keys of the edit mode beyond the kit's own.
constexpr uint16_t KbCtrlHome = 0x7700;
constexpr uint16_t KbCtrlEnd = 0x7500;

// Where the cursor and the character column sit, from the window's corner. They
// follow from the viewer's place (6, 20), its text 5 pixels in and 1 down, and the
// dump line's layout; the cursor starts 2 pixels left of its digit and underlines
// its bottom two pixel rows.
constexpr int CursorLeft = 57;
constexpr int CursorTop = 33;
constexpr int CharacterColumnLeft = 475;
constexpr int CellAboveCursor = 12; // the digit's cell starts this far above the cursor
constexpr int CursorLength = 8;     // the lines run from x to x + 8

constexpr int BytesPerLine = 16;
constexpr int CharacterColumnStart = 59; // 1-based position of byte 0's character
constexpr uint8_t DotGlyph = 0xFA;       // a control byte in the character column
constexpr char FullBlock = '\xDB';

constexpr uint64_t MsPerDay = 86400000;

// Milliseconds until the BIOS tick count reaches mark + ticks (at least 1), so that
// an idle program wakes up when the next blink is due.
uint32_t MsUntilTicks(uint32_t mark, uint32_t ticks)
{
    const uint64_t due = MsFromTicks(static_cast<uint64_t>(mark) + ticks);
    const uint64_t now = TheClock().NowMs() % MsPerDay;
    return due > now ? static_cast<uint32_t>(due - now) : 1;
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// 0-based position of the first digit of byte k.
size_t BytePosition(int k)
{
    return static_cast<size_t>(k < 8 ? 6 + 3 * k : 8 + 3 * k);
}

// A line the editor may change: the whole dump line of an address in the buffer,
// with all its digits in place. Anything else (a short or empty row, the heading
// of a difference list) is left alone.
bool IsDumpLine(const std::string& line)
{
    if (line.size() < static_cast<size_t>(DumpLineLength))
        return false;
    for (size_t i = 0; i < 4; ++i)
        if (!IsHexDigit(line[i]))
            return false;
    const int32_t address = HexToNumber(line.substr(0, 4));
    if (address > BufferSize - BytesPerLine)
        return false;
    for (int k = 0; k < BytesPerLine; ++k)
        if (!IsHexDigit(line[BytePosition(k)]) || !IsHexDigit(line[BytePosition(k) + 1]))
            return false;
    return true;
}

// The typed character as a hexadecimal digit in upper case, or 0.
char HexDigitOf(uint16_t keyCode)
{
    const char c = static_cast<char>(UpperCase(static_cast<uint8_t>(keyCode & 0xFF)));
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') ? c : 0;
}

} // namespace

// The copy of the buffer kept while editing, charged like the other big allocations.
struct ListingWindow::SavedBuffer {
    SavedBuffer() : Charge(sizeof(BufferImage)), Bytes(TheBuffer()) {}
    MemoryCharge Charge;
    BufferImage Bytes;
};

ListingWindow::~ListingWindow() = default;

ListingWindow::ListingWindow(const Rect& bounds, const std::string& title, const std::string& fileName)
    : Dialog(bounds, title.substr(0, MaxName))
{
    Options &= static_cast<uint16_t>(~Centred);
    // Movable with a zoom icon, but no close icon: neither it nor Esc closes the window.
    Flags = Movable | HasZoom;
    BackgroundMode = BackgroundInFile;
    LastTop = 1;
    Editing = false;

    const int w = bounds.Width();
    const int h = bounds.Height();
    InsertButtonRow(*this, ListingButtons, h);

    InsertedViewer inserted = InsertViewer(*this, w, h, fileName.substr(0, MaxName), ViewerReserve);
    Viewer = &inserted.Viewer;
    VScrollBar = &inserted.Bar;
    LastPosition = inserted.Position;
    FocusNext(Direction::Backward);
}

void ListingWindow::HandleEvent(Event& event)
{
    Dialog::HandleEvent(event);
    SynchroniseScrollBar(*Viewer, *VScrollBar, LastTop, LastPosition);
    if (event.IsCommand(CmEditBuffer))
        EditBuffer(event);
}

uint16_t ListingWindow::GetHelpCtx()
{
    return Editing ? EditHelpCtx : Dialog::GetHelpCtx();
}

// --- the buffer commands' helpers ---------------------------------------------------------

void ListingWindow::Reload(const std::string& fileName, const std::string& title)
{
    Viewer->LoadFile(fileName);
    // A shorter file must not leave the window looking at rows past its end.
    Viewer->TopLine = std::clamp<int32_t>(Viewer->TopLine, 1, std::max<int32_t>(Viewer->LineCount(), 1));
    Title = title.substr(0, MaxName);
    ResetViewerScrollBar(*Viewer, *VScrollBar, LastTop, LastPosition);
    if (!HasState(Shown))
        return;
    DrawMask = DmAll;
    Draw();
    Redraw();
}

// --- the edit cursor --------------------------------------------------------------------------

int ListingWindow::CursorX(int column) const
{
    return Bounds.AX + CursorLeft + CharWidth * column + CharWidth * (column / 2) + (column > 15 ? 16 : 0);
}

int ListingWindow::CursorY(int row) const
{
    return Bounds.AY + CursorTop + LineHeight * row;
}

int ListingWindow::VisibleRows() const
{
    return Viewer->Rows();
}

int ListingWindow::NibblePosition(int column)
{
    return 7 + column + column / 2 + (column > 15 ? 2 : 0);
}

void ListingWindow::DrawCursor()
{
    PointerGuard guard;
    Graphics& g = Gfx();
    const GraphicsStateGuard paint;
    g.SetColor(Viewer->GetColor(BlinkOn ? ColourRole::SelectedText : ColourRole::Background));
    const int x = CursorX(EditColumn);
    const int y = CursorY(EditRow);
    g.Line(x, y, x + CursorLength, y);
    g.Line(x, y + 1, x + CursorLength, y + 1);
}

// --- edit mode ------------------------------------------------------------------------------------

void ListingWindow::EditBuffer(Event& event)
{
    if (Memory::MaxAvail() < EditMemoryNeeded) {
        User().MessageBox(GetString(StrInsufficientRam), MfOKButton);
        ClearEvent(event);
        return;
    }
    StartTicks(BlinkStart);
    Editing = true;
    EditColumn = 0;
    EditRow = 0;
    BlinkOn = false;
    saved_ = std::make_unique<SavedBuffer>();
    // The cursor's places assume the dump's first column on the left.
    if (Viewer->LeftColumn != 1) {
        Viewer->LeftColumn = 1;
        Viewer->DrawParts(DmBody);
    }
    RunEditLoop();
    ClearEvent(event);
}

// Every event goes to the editor alone, so that buttons, menus, the scroll bar and
// other windows stay still while editing. Enter and Esc end it.
void ListingWindow::RunEditLoop()
{
    for (;;) {
        Blink();
        // An idle program still blinks: the event source wakes up for the next flip.
        Events().ScheduleWake(MsUntilTicks(BlinkStart, BlinkTicks));
        Event event;
        GetRawEvent(event);
        const bool ends = event.IsKey(KbEnter) || event.IsKey(KbEsc);
        const bool abandon = event.IsKey(KbEsc);
        EditEvent(event);
        if (ends) {
            LeaveEditing(abandon);
            return;
        }
    }
}

void ListingWindow::Blink()
{
    if (ElapsedTicks(BlinkStart) < BlinkTicks)
        return;
    BlinkOn = !BlinkOn;
    DrawCursor();
    StartTicks(BlinkStart);
}

void ListingWindow::EditEvent(Event& event)
{
    Target target{EditColumn, EditRow};
    if (IsLeftClickInside(event)) {
        BlinkOn = false;
        DrawCursor();
        target = ClickTarget(event);
        EditColumn = static_cast<int16_t>(target.Column);
        EditRow = static_cast<int16_t>(target.Row);
    } else if (event.What == EvKeyDown) {
        KeyTarget(event.KeyCode, target);
    }
    if (target.Column != EditColumn || target.Row != EditRow) {
        // The cursor shows again at its new place on the next blink.
        BlinkOn = false;
        DrawCursor();
        EditColumn = static_cast<int16_t>(target.Column);
        EditRow = static_cast<int16_t>(target.Row);
    }
    if (event.What != EvKeyDown)
        return;
    const char digit = HexDigitOf(event.KeyCode);
    if (digit == 0 || !OverwriteNibble(static_cast<uint8_t>(digit)))
        return;
    // The cursor advances by the ordinary Right key on the next pass.
    event = Event::ForKey(KbRight);
    PutEvent(event);
    ClearEvent(event);
}

// The first column and row at or after the pointer (8 pixels of slack to the left,
// 2 above); past the last one, the last one.
ListingWindow::Target ListingWindow::ClickTarget(const Event& event) const
{
    Target target{LastColumn, VisibleRows() - 1};
    for (int c = 0; c <= LastColumn; ++c) {
        if (CursorX(c) >= event.Where.X - 8) {
            target.Column = c;
            break;
        }
    }
    for (int r = 0; r < VisibleRows(); ++r) {
        if (CursorY(r) >= event.Where.Y - 2) {
            target.Row = r;
            break;
        }
    }
    target.Column = std::max(target.Column, 0);
    target.Row = std::max(target.Row, 0);
    return target;
}

bool ListingWindow::KeyTarget(uint16_t keyCode, Target& target) const
{
    const int lastRow = std::max(VisibleRows() - 1, 0);
    switch (keyCode) {
    case KbHome: target.Column = 0; return true;
    case KbEnd: target.Column = LastColumn; return true;
    case KbCtrlHome: target = {0, 0}; return true;
    case KbCtrlEnd: target = {LastColumn, lastRow}; return true;
    case KbRight:
        if (target.Column < LastColumn)
            ++target.Column;
        else if (target.Row < lastRow)
            target = {0, target.Row + 1};
        return true;
    case KbLeft:
        if (target.Column > 0)
            --target.Column;
        else if (target.Row > 0)
            target = {LastColumn, target.Row - 1};
        return true;
    case KbUp:
        if (target.Row > 0)
            --target.Row;
        return true;
    case KbDown:
        if (target.Row < lastRow)
            ++target.Row;
        return true;
    default: return false;
    }
}

// A block in the background colour, then the character in the highlight colour, in
// the cell whose glyph starts at (x, y).
void ListingWindow::PaintCell(int x, int y, char c)
{
    DrawText(x, y, std::string(1, FullBlock), Viewer->GetColor(ColourRole::Background));
    DrawText(x, y, std::string(1, c), Viewer->GetColor(ColourRole::SelectedText));
}

// Writes the digit under the cursor into the listing's line and the line into the
// buffer. Repaints only the digit's cell and the cells of the character column that
// changed. False (nothing done) on a row that holds no dump line.
bool ListingWindow::OverwriteNibble(uint8_t digit)
{
    if (!Viewer->Lines)
        return false;
    const int32_t number = Viewer->TopLine + EditRow;
    std::string line = Viewer->Lines->GetLine(number);
    if (!IsDumpLine(line))
        return false;

    PointerGuard guard;
    const int x = CursorX(EditColumn);
    const int y = CursorY(EditRow) - CellAboveCursor;
    PaintCell(x + 2, y, static_cast<char>(digit));
    line[static_cast<size_t>(NibblePosition(EditColumn) - 1)] = static_cast<char>(digit);

    // The character column follows the digits. (The dump writer shows bytes up to
    // 1Eh as dots; the editor shows every byte below 20h so.)
    for (int k = 0; k < BytesPerLine; ++k) {
        const int32_t value = HexToNumber(line.substr(BytePosition(k), 2));
        const char shown = static_cast<char>(value < 0x20 ? DotGlyph : value);
        char& cell = line[static_cast<size_t>(CharacterColumnStart - 1 + k)];
        if (cell == shown)
            continue;
        cell = shown;
        PaintCell(Bounds.AX + CharacterColumnLeft + CharWidth * k, y, shown);
    }

    ParseDumpLine(line, TheBuffer());
    Viewer->Lines->SetLine(line, number);
    return true;
}

void ListingWindow::LeaveEditing(bool abandon)
{
    if (abandon && User().MessageBox(GetString(StrSaveChanges), MfConfirmYesNo) != CmYes)
        RestoreBuffer();
    saved_.reset();
    Editing = false;
    BlinkOn = false;
    DrawCursor();
    Viewer->DrawParts(DmAll);
}

// Every byte goes back, also on lines out of view, and BUFFER.TMP and the listing are
// rebuilt from it.
void ListingWindow::RestoreBuffer()
{
    TheBuffer() = saved_->Bytes;
    if (WriteDump(TheBuffer().data(), BufferDumpName, BufferSize, User())) {
        Viewer->LoadFile(BufferDumpName);
        ResetViewerScrollBar(*Viewer, *VScrollBar, LastTop, LastPosition);
        return;
    }
    // The old dump on disk holds neither the edits nor the restored bytes: the
    // listing is rebuilt from the buffer in memory instead.
    RebuildDumpLines();
    User().MessageBox("Cannot write BUFFER.TMP.\rThe listing shows the buffer,\rthe file is out of date.", MfErrorOK);
}

void ListingWindow::RebuildDumpLines()
{
    if (!Viewer->Lines)
        return;
    for (int32_t n = 1; n <= Viewer->LineCount(); ++n) {
        const std::string line = Viewer->Lines->GetLine(n);
        if (!IsDumpLine(line))
            continue;
        const int address = HexToNumber(line.substr(0, 4));
        Viewer->Lines->SetLine(DumpLine(TheBuffer().data() + address, address), n);
    }
}
