// The text viewer: loading with its Czech messages, the scroll keys and commands,
// and the partial repaints.
#include "windows/TextViewer.h"

#include "kit/ColourTable.h"
#include "kit/Drawing.h"
#include "platform/Kamenicky.h"
#include "platform/display/EventDriver.h"
#include "platform/display/Graphics.h"
#include "userport/UserInterface.h"
#include "windows/Commands.h"

#include <algorithm>
#include <limits>

namespace {

// LeftColumn starts at 1 and moves only by this step here, so it takes the values 1, 9, 17 and so
// on, and scrolling left lands exactly on 1.
constexpr int ColumnStep = 8;

// The messages are the file's own, in Czech; the source holds them in UTF-8.
std::string Czech(std::string_view utf8)
{
    std::string text;
    Utf8ToKamenicky(utf8, text);
    return text;
}

} // namespace

TextViewer::TextViewer(const Rect& bounds, const std::string& fileName, uint32_t reserve)
    : View(bounds), Reserve(reserve)
{
    Options &= static_cast<uint16_t>(~Selectable);
    GrowMode = GrowAll;
    Colours = &TextViewerColours;
    // Called from a constructor, the virtual LoadFile runs this class's version, even when the
    // object is of a derived class.
    LoadFile(fileName);
    TopLine = 1;
    LeftColumn = 1;
}

TextViewer::~TextViewer() = default;

std::string TextViewer::CannotOpenText(const std::string& fileName)
{
    // Only the literal is converted; the file name is joined on with its bytes unchanged.
    return Czech("Nelze otevřít soubor\r'") + fileName + "'";
}

std::string TextViewer::TooBigText(int32_t lines)
{
    return Czech("Soubor se nevejde do paměti.\rZobrazím jen začátek, tj.\r") + std::to_string(lines) +
           Czech(" řádků.");
}

std::string TextViewer::TooManyLinesText()
{
    return Czech("Příliš mnoho řádků v\rtomto textovém souboru.");
}

bool TextViewer::LoadFile(const std::string& fileName)
{
    // The cut comes first, so that the check, the messages and the document all use the same name.
    const std::string name = fileName.substr(0, TextDocument::MaxFileName);
    Loaded = false;
    if (!TextDocument::Readable(name)) {
        User().MessageBox(CannotOpenText(name), MfOKButton);
        return false;
    }
    // Set only after the check, so a refused name leaves FileName matching the old lines still
    // held, although Loaded is already false.
    FileName = name;
    // The old lines go first, so that the new ones have all the memory there is.
    Lines.reset();
    Lines = std::make_unique<TextDocument>(name, TextDocument::ModeRead, Reserve);
    if (!Lines->Opened()) {
        // The file went away since it was looked at, or reading it failed: an
        // empty document remains.
        User().MessageBox(CannotOpenText(name), MfOKButton);
        return false;
    }
    Loaded = true;
    // At most one of these two messages appears: the document stops splitting lines as soon as
    // memory runs short, before it could set the other bit.
    if (Lines->Status & TextDocument::StatusMemoryShort)
        User().MessageBox(TooBigText(Lines->LineCount()), MfOKButton);
    if (Lines->Status & TextDocument::StatusTooManyLines)
        User().MessageBox(TooManyLinesText(), MfOKButton);
    return true;
}

int TextViewer::Rows() const
{
    return Bounds.Height() / LineHeight;
}

int TextViewer::Columns() const
{
    // The column given up makes room for the left margin: a width of 400 gives 49 columns, which
    // end at 5 + 49 * 8 = 397. A width below 8 gives -1, which PaintRowText has to catch.
    return Bounds.Width() / CharWidth - 1;
}

int32_t TextViewer::LineCount() const
{
    return Lines ? Lines->LineCount() : 0;
}

// --- events -------------------------------------------------------------------------------

void TextViewer::HandleEvent(Event& event)
{
    View::HandleEvent(event);
    if (event.What == EvKeyDown) {
        const uint16_t mask = Scroll(event.KeyCode, false);
        // An event that scrolls nothing, such as Up on the first line, is left uncleared.
        if (mask == 0)
            return;
        DrawMask = mask;
        ClearEvent(event);
        // A held key must stop scrolling when it is released: what auto-repeat has
        // queued meanwhile is dropped.
        Events().FlushKeyboard();
    } else if (event.What == EvCommand) {
        const uint16_t mask = Scroll(event.Command, true);
        if (mask == 0)
            return;
        DrawMask = mask;
        ClearEvent(event);
    }
}

// Moves TopLine or LeftColumn itself and paints nothing; the mask it returns tells Draw which rows
// to repaint and in what order. isCommand says whether code is a command or a key.
uint16_t TextViewer::Scroll(uint16_t code, bool isCommand)
{
    const int32_t count = LineCount();
    const int32_t page = Rows() - 1;
    // Forward moves stop at the last line and never go above the first.
    auto forwardTo = [count](int64_t line) {
        // The lower bound is applied last, so an empty document gives 1 and not 0.
        return static_cast<int32_t>(std::max<int64_t>(1, std::min<int64_t>(line, count)));
    };
    const bool home = isCommand ? code == CmFirstLine : code == KbHome;
    const bool up = isCommand ? code == CmLineUp : code == KbUp;
    const bool pageUp = isCommand ? code == CmPageUp : code == KbPgUp;
    const bool left = isCommand ? code == CmScrollLeft : code == KbLeft;
    const bool right = isCommand ? code == CmScrollRight : code == KbRight;
    const bool down = isCommand ? code == CmLineDown : code == KbDown;
    const bool pageDown = isCommand ? code == CmPageDown : code == KbPgDn;

    if (home) {
        if (TopLine == 1)
            return 0;
        TopLine = 1;
        return DmScrolledBack;
    }
    if (up || pageUp) {
        if (TopLine <= 1)
            return 0;
        TopLine = std::max<int32_t>(1, TopLine - (up ? 1 : page));
        return DmScrolledBack;
    }
    if (left) {
        if (LeftColumn <= 1)
            return 0;
        LeftColumn -= ColumnStep;
        return DmBody;
    }
    if (right) {
        // No limit but the number's own range.
        if (LeftColumn <= std::numeric_limits<int32_t>::max() - ColumnStep)
            LeftColumn += ColumnStep;
        return DmBody;
    }
    if (down || pageDown) {
        TopLine = forwardTo(static_cast<int64_t>(TopLine) + (down ? 1 : page));
        return DmScrolledForward;
    }
    // The End key puts the last line on top; the End button shows the last page.
    if (!isCommand && code == KbEnd) {
        if (!Lines)
            return 0;
        TopLine = std::max<int32_t>(1, count);
        return DmScrolledForward;
    }
    if (isCommand && code == CmLastPage) {
        if (!Lines)
            return 0;
        TopLine = std::max<int32_t>(1, count - Rows() + 1);
        return DmScrolledForward;
    }
    return 0;
}

// --- painting -------------------------------------------------------------------------------

void TextViewer::Draw()
{
    PointerGuard guard;
    const int rows = Rows();
    const bool paintRows = Lines && rows > 0;
    // DmBody outranks the scroll bits. Its rows get text only, without ClearRow, so it relies on
    // DrawFrame for the background.
    if (DrawMask & DmBody) {
        Gfx().SetFillStyle(Bgi::SolidFill, GetColor(ColourRole::Background));
        DrawFrame(*this);
        if (paintRows)
            for (int r = 0; r < rows; ++r)
                PaintRowText(r);
    } else if (DrawMask & DmScrolledBack) {
        if (paintRows)
            for (int r = 0; r < rows; ++r)
                DrawRow(r);
    } else if (DrawMask & DmScrolledForward) {
        if (paintRows)
            for (int r = rows - 1; r >= 0; --r)
                DrawRow(r);
    }
}

void TextViewer::DrawRow(int row)
{
    PointerGuard guard;
    // PaintRowText draws nothing for an empty line or one that ends left of LeftColumn, so without
    // this the old text would stay.
    ClearRow(row);
    PaintRowText(row);
}

void TextViewer::ClearRow(int row)
{
    Graphics& g = Gfx();
    g.SetFillStyle(Bgi::SolidFill, GetColor(ColourRole::Background));
    const int top = Bounds.AY + LineHeight * row + RowTop;
    // Bar includes both corners, hence the - 1: row 2 covers 29 to 42 below the top and row 3
    // starts at 43.
    g.Bar(Bounds.AX + 2, top, Bounds.BX - 2, top + LineHeight - 1);
}

void TextViewer::PaintRowText(int row)
{
    if (!Lines)
        return;
    const std::string line = Lines->GetLine(TopLine + row);
    const int64_t first = static_cast<int64_t>(LeftColumn) - 1;
    // Rows past the last line get an empty string and stop here too. The test also keeps substr
    // from throwing when the start lies beyond the line's end.
    if (first < 0 || first >= static_cast<int64_t>(line.size()))
        return;
    // A negative column count cast to size_t would become huge and let the whole rest of the line
    // through.
    const std::string shown = line.substr(static_cast<size_t>(first), static_cast<size_t>(std::max(0, Columns())));
    DrawText(Bounds.AX + TextLeft, Bounds.AY + LineHeight * row + RowTop, shown, GetColor(ColourRole::Text));
}
