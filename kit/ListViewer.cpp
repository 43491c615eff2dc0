// The list viewer: rows, the focused item, keys, mouse tracking and auto-scrolling.
#include "kit/ListViewer.h"

#include "kit/ColourTable.h"
#include "kit/Drawing.h"
#include "platform/Clock.h"
#include "platform/display/EventDriver.h"
#include "platform/display/Graphics.h"
#include "platform/display/GraphicsStateGuard.h"

#include <algorithm>

// Shows Rows items of a list at a time and moves one focused item through them by key or mouse.
// TopItem is the item in the first row, and CursorRow is kept equal to Focused - TopItem. A key
// method changes these and answers a paint mask, which HandleKey leaves in DrawMask for the owner;
// mouse tracking paints at once through DrawParts instead and ends with an empty mask. Draw uses
// PrevFocused to find the row the focus has left, so it has to be set before painting.
ListViewer::ListViewer(const Rect& bounds, int rows) : View(bounds), Rows(std::max(rows, 1))
{
    Colours = &ListViewerColours;
    Reset();
}

void ListViewer::Reset()
{
    Focused = PrevFocused = TopItem = CursorRow = 0;
    DrawMask = DmAll;
}

void ListViewer::GetText(std::string& text, int index, int maxLength)
{
    text = List ? List->ItemText(index) : std::string();
    // A negative maxLength means no limit.
    if (maxLength >= 0 && text.size() > static_cast<size_t>(maxLength))
        text.resize(static_cast<size_t>(maxLength));
}

void ListViewer::SetList(std::unique_ptr<Collection> list)
{
    List = std::move(list);
    // Indexes into the old list mean nothing in the new one, so focus and scroll start again at 0.
    Reset();
}

Rect ListViewer::RowRect(int row) const
{
    const int top = Bounds.AY + RowHeight * row;
    return Rect(Bounds.AX + 8, top + 1, Bounds.BX - 8, top + 15);
}

int ListViewer::MaxTextLength() const
{
    // An outer width of 175 gives (175 - 15) / 8 = 20 characters; a box too narrow for text gives
    // 0.
    return std::max(0, (Bounds.BX - Bounds.AX - 15) / CharWidth);
}

// --- painting ----------------------------------------------------------------------------

void ListViewer::Draw()
{
    PointerGuard guard;
    Graphics& g = Gfx();
    const GraphicsStateGuard paint;
    g.SetFillStyle(Bgi::SolidFill, GetColor(ColourRole::Background));
    DrawFrame(*this);
    DrawFocus();
    for (int row = 0; row < Rows; ++row) {
        const int i = TopItem + row;
        // The focused row wins over "previous" when they are the same item (a click on
        // the focused item).
        const bool focused = i == Focused && (DrawMask & (DmFocus | DmFocusedRow));
        const bool normal = !focused && ((i == PrevFocused && (DrawMask & DmPreviousRow)) ||
                                         (i != Focused && (DrawMask & DmOtherRows)));
        if (focused || normal)
            DrawRow(row, focused);
    }
    DrawMask = DmAfterPaint;
}

void ListViewer::DrawRow(int row, bool focused)
{
    const int i = TopItem + row;
    const int length = MaxTextLength();
    std::string text;
    // Rows beyond the last item keep an empty text and are painted as a bare bar.
    if (i >= 0 && i < ItemCount())
        GetText(text, i, length);
    if (text.size() > static_cast<size_t>(length))
        text.resize(static_cast<size_t>(length));
    const bool selected = HasState(Selected);
    const int background = GetColor(focused ? (selected ? 11 : 13) : 1);
    const int colour = GetColor(focused ? (selected ? 12 : 14) : 2);
    Graphics& g = Gfx();
    const Rect r = RowRect(row);
    g.SetFillStyle(Bgi::SolidFill, background);
    g.Bar(r.AX, r.AY, r.BX, r.BY);
    DrawText(Bounds.AX + 8, Bounds.AY + RowHeight * row + 2, text, colour);
}

// --- events ----------------------------------------------------------------------------------

void ListViewer::HandleEvent(Event& event)
{
    if (HasState(Disabled))
        return;
    View::HandleEvent(event);
    if (event.What == EvMouseDown && ContainsPoint(event.Where))
        TrackMouse(event);
    else if (event.What == EvKeyDown)
        HandleKey(event);
}

// From the press to the release, every mouse event (moves and the held button's
// auto-repeats alike) moves the focus to the row under the pointer, or scrolls one
// row while the pointer is above or below the list.
void ListViewer::TrackMouse(Event& event)
{
    bool press = true;
    do {
        const Point p = event.Where;
        // Leaving at the sides ends the tracking; above or below the list it goes on and scrolls.
        if (p.X < Bounds.AX || p.X > Bounds.BX)
            break;
        FollowPointer(p, press);
        press = false;
    } while (MouseEvent(event, EvMouse));
    DrawMask = 0; // painted while tracking: nothing is left for the owner
    ClearEvent(event);
}

void ListViewer::FollowPointer(Point p, bool press)
{
    const int count = ItemCount();
    const bool between = p.X > Bounds.AX && p.X < Bounds.BX;
    if (p.Y >= Bounds.AY && p.Y < Bounds.BY) {
        const int row = (p.Y - Bounds.AY) / RowHeight;
        const int item = TopItem + row;
        // Blank rows below the last item cannot be focused.
        if (row < Rows && item < count && (item != Focused || press)) {
            // A press on the focused item makes both equal, the case Draw settles in favour of the
            // focused row.
            PrevFocused = Focused;
            Focused = item;
            DrawParts(DmRowMove);
            CursorRow = row;
        }
    } else if (between && p.Y < Bounds.AY) {
        if (Focused > 0 && TopItem > 0) {
            // Both indexes move together, so the focus stays in its row and CursorRow needs no
            // change.
            --TopItem;
            --Focused;
            DrawParts(DmScroll);
            DelayMs(ScrollDelayMs);
        }
    } else if (between && p.Y >= Bounds.BY) {
        if (Focused < count - 1) {
            ++TopItem;
            ++Focused;
            DrawParts(DmScroll);
            DelayMs(ScrollDelayMs);
        }
    }
}

void ListViewer::HandleKey(Event& event)
{
    if ((ListOptions & KeysWhenSelected) && !HasState(Selected))
        return;
    const int old = Focused;
    uint16_t mask = 0;
    switch (event.KeyCode) {
    case KbHome: mask = KeyHome(); break;
    case KbUp: mask = KeyUp(); break;
    case KbPgUp: mask = KeyPgUp(); break;
    case KbEnd: mask = KeyEnd(); break;
    case KbDown: mask = KeyDown(); break;
    case KbPgDn: mask = KeyPgDn(); break;
    default: return;
    }
    // A key method answers 0 before changing any field, so the state is untouched here.
    if (mask == 0)
        return; // nothing moved: the key is left for others
    PrevFocused = old;
    DrawMask = mask;
    ClearEvent(event); // the owner repaints what the mask names
}

uint16_t ListViewer::KeyHome()
{
    if (Focused == 0 && TopItem == 0)
        return 0;
    Focused = TopItem = CursorRow = 0;
    return DmScroll;
}

uint16_t ListViewer::KeyUp()
{
    if (Focused < 1)
        return 0;
    --Focused;
    // In the top row the list scrolls instead: TopItem 5 and Focused 5 both become 4.
    if (CursorRow <= 0) {
        TopItem = std::max(TopItem - 1, 0);
        CursorRow = Focused - TopItem;
        return DmScroll;
    }
    --CursorRow;
    return DmRowMove;
}

uint16_t ListViewer::KeyPgUp()
{
    if (Focused <= 0)
        return 0;
    // Page Up takes two steps: from TopItem 20 and Focused 23 the first press goes to item 20, and
    // only the next one turns the page.
    if (CursorRow > 0) {
        Focused = TopItem; // up to the first visible row
        CursorRow = 0;
        return DmRowMove;
    }
    Focused -= PageStep();
    TopItem -= PageStep();
    if (Focused < 0 || TopItem < 0)
        Focused = TopItem = 0;
    CursorRow = 0;
    return DmScroll;
}

uint16_t ListViewer::KeyEnd()
{
    const int last = ItemCount() - 1;
    // For an empty list last is -1.
    if (last < 0 || Focused == last)
        return 0;
    Focused = last;
    TopItem = Focused; // the last item becomes the first row
    CursorRow = 0;
    return DmScroll;
}

uint16_t ListViewer::KeyDown()
{
    if (Focused >= ItemCount() - 1)
        return 0;
    ++Focused;
    if (CursorRow >= Rows - 1) {
        ++TopItem;
        return DmScroll;
    }
    ++CursorRow;
    return DmRowMove;
}

uint16_t ListViewer::KeyPgDn()
{
    const int last = ItemCount() - 1;
    if (Focused >= last)
        return 0;
    // With 10 rows, 25 items and a PageStep() of 9, TopItem 5 and Focused 14 become 14 and 23; the
    // next press would reach 32, so item 24 is focused and becomes the first row.
    if (CursorRow >= Rows - 1) {
        TopItem += PageStep();
        Focused += PageStep();
        if (Focused > last) {
            Focused = last;
            TopItem = Focused;
            CursorRow = 0;
        }
        return DmScroll;
    }
    // Down to the last visible row, or the last item when it comes first.
    Focused = std::min(TopItem + Rows - 1, last);
    CursorRow = Focused - TopItem;
    return DmRowMove;
}

bool ListViewer::IsOnFocusedItem(Point where) const
{
    if (!ContainsPoint(where))
        return false;
    const int index = TopItem + (where.Y - Bounds.AY) / RowHeight;
    // The count matters for an empty list, where Focused is 0 and a point in the first row would
    // match it.
    return index == Focused && index < ItemCount();
}
