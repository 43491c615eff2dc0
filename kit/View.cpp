// The base view: flags, the default behaviour of the virtual operations, and the
// event source contract (every request goes to the owner; the root answers).
#include "kit/View.h"

#include "kit/ColourTable.h"
#include "kit/Drawing.h"
#include "kit/Group.h"
#include "platform/display/Graphics.h"
#include "platform/display/GraphicsStateGuard.h"

// Supplies the defaults a view falls back on when its class overrides nothing. Requests for events
// and posted events climb the Owner chain; at a view without an owner, a fetch yields an empty
// event and a post is dropped. RunModalLoop ties these together: it pulls events through GetEvent,
// passes them to HandleEvent, and stops once EndModal has stored a nonzero command that Valid
// accepts.
View::View(const Rect& bounds) : Bounds(bounds) {}

View::~View()
{
    if (Owner) {
        // Copied first, so the check after Delete does not depend on what Delete does to this
        // view's Owner field.
        Group* owner = Owner;
        owner->Delete(this);
        // Delete leaves Current alone for its callers to restore; a destroyed view
        // must not stay behind as its owner's Current.
        if (owner->Current == this)
            owner->Current = nullptr;
    }
}

void View::ClearEvent(Event& event)
{
    event.What = EvNothing;
    event.Info = this;
}

void View::HandleEvent(Event& event)
{
    // HasState is true when either bit is set, so a disabled or already selected view is skipped.
    // The press is not cleared here, which lets an override such as ScrollBar's call this first
    // and then act on the same event.
    if (event.What == EvMouseDown && ContainsPoint(event.Where) && !HasState(Disabled | Selected) &&
        HasOption(Selectable))
        Select();
}

void View::Draw()
{
    PointerGuard guard;
    Gfx().SetFillStyle(Bgi::SolidFill, GetColor(ColourRole::Background));
    DrawFrame(*this);
    DrawFocus();
}

void View::DrawFocus()
{
    if (HasState(Disabled) || !(DrawMask & DmFocus))
        return;
    PointerGuard guard;
    Graphics& g = Gfx();
    g.SetColor(GetColor(HasState(Selected) ? ColourRole::Text : ColourRole::Background));
    const GraphicsStateGuard thick(GraphicsStateGuard::Thick);
    const int top = Bounds.AY + 2;
    const int bottom = Bounds.BY - 2;
    // With AX = 10 the left stroke stands at x = 12 and its ticks reach x = 16.
    const int left = Bounds.AX + 2;
    const int right = Bounds.BX - 2;
    // "[" on the left, "]" on the right: a stroke with inward ticks at both ends.
    g.Line(left, top, left, bottom);
    g.Line(left, top, Bounds.AX + 6, top);
    g.Line(left, bottom, Bounds.AX + 6, bottom);
    g.Line(right, top, right, bottom);
    g.Line(right, top, Bounds.BX - 6, top);
    g.Line(right, bottom, Bounds.BX - 6, bottom);
}

uint16_t View::Execute()
{
    return RunModalLoop();
}

bool View::Valid(uint16_t)
{
    return true;
}

uint16_t View::RunModalLoop()
{
    do {
        // Cleared on each round; otherwise a command refused by Valid would end the inner loop
        // again after one event.
        EndState = 0;
        do {
            Event event;
            GetEvent(event);
            HandleEvent(event);
        } while (EndState == 0);
    } while (!Valid(EndState));
    return EndState;
}

void View::GetEvent(Event& event)
{
    if (Owner)
        Owner->GetEvent(event);
    else
        event = Event{};
}

void View::GetEventShift(Event& event, uint8_t& shift)
{
    if (Owner) {
        Owner->GetEventShift(event, shift);
    } else {
        event = Event{};
        shift = 0;
    }
}

void View::GetRawEvent(Event& event)
{
    if (Owner)
        Owner->GetRawEvent(event);
    else
        event = Event{};
}

void View::MoveTo(int x, int y)
{
    // Passing the difference keeps the size: (10,10)-(30,20) moved to (15,8) shifts by (5,-2) and
    // becomes (15,8)-(35,18).
    Bounds.Move(x - Bounds.AX, y - Bounds.AY);
}

bool View::ContainsPoint(Point point) const
{
    return Bounds.Contains(point);
}

bool View::MouseEvent(Event& event, uint16_t mask)
{
    do {
        // Events of other kinds are fetched and dropped while waiting. A release ends the wait
        // even when `mask` does not name it, so callers can loop on the result for the length of a
        // drag.
        GetEvent(event);
    } while (!(event.What & (mask | EvMouseUp)));
    return event.What != EvMouseUp;
}

void View::MoveBy(int dx, int dy)
{
    Bounds.Move(dx, dy);
}

uint8_t View::GetColor(int index) const
{
    return Colours ? (*Colours)[index] : 0;
}

void View::SetBounds(const Rect& bounds)
{
    Bounds = bounds;
}

void View::SetState(uint16_t flags, bool enable)
{
    if (enable)
        State |= flags;
    else
        State &= ~flags;
    // The comparison is exact: Selected combined with another flag changes State without a
    // repaint. Clearing repaints too, since DrawFocus then erases the brackets in the background
    // colour.
    if (Owner && flags == Selected && HasState(Shown))
        DrawParts(DmFocus);
}

void View::EndModal(uint16_t command)
{
    EndState = command;
}

void View::PutEvent(Event& event)
{
    if (Owner)
        Owner->PutEvent(event);
}

void View::PutEventShift(Event& event, uint8_t shift)
{
    if (Owner)
        Owner->PutEventShift(event, shift);
}

void View::Select()
{
    if (HasOption(Selectable) && Owner)
        Owner->SetCurrent(this, SelectMode::Normal);
}

void View::Show()
{
    State |= Shown;
}

void View::Hide()
{
    State &= ~Shown;
}

// Stored form, 15 bytes little-endian:
//   0 AX  2 AY  4 BX  6 BY  8 GrowMode  9 State  11 Options  13 HelpCtx
namespace {
// Low byte first, keeping the low 16 bits: -2 is stored as FE FF, and Load's cast to int16_t turns
// 0xFFFE back into -2.
void PutWord(std::vector<uint8_t>& out, int value)
{
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

uint16_t GetWord(std::span<const uint8_t> in, size_t at)
{
    return static_cast<uint16_t>(in[at] | (in[at + 1] << 8));
}
} // namespace

bool View::Load(std::span<const uint8_t> data)
{
    // Checked before any field changes, so a failed load leaves the view as it was. It also covers
    // GetWord, which checks no bounds itself; the last read takes bytes 13 and 14.
    if (data.size() < 15)
        return false;
    Bounds = Rect(static_cast<int16_t>(GetWord(data, 0)), static_cast<int16_t>(GetWord(data, 2)),
                  static_cast<int16_t>(GetWord(data, 4)), static_cast<int16_t>(GetWord(data, 6)));
    GrowMode = data[8];
    State = GetWord(data, 9);
    Options = GetWord(data, 11);
    HelpCtx = GetWord(data, 13);
    EndState = 0;
    DrawMask = DmAll;
    return true;
}

// Appends to `out` without clearing it; the order must match the offsets Load reads.
void View::Store(std::vector<uint8_t>& out) const
{
    PutWord(out, Bounds.AX);
    PutWord(out, Bounds.AY);
    PutWord(out, Bounds.BX);
    PutWord(out, Bounds.BY);
    out.push_back(GrowMode);
    // Shown, Selected and the never-tested bit 0x0800 describe this run only.
    PutWord(out, State & ~0x0870);
    PutWord(out, Options);
    PutWord(out, HelpCtx);
}

uint16_t View::GetHelpCtx()
{
    return HelpCtx;
}

void View::LoadData() {}

void View::StoreData(uint16_t) {}

bool View::IsLeftClickInside(const Event& event) const
{
    // Buttons must equal 1 exactly, so a press reported with further button bits does not count.
    return event.What == EvMouseDown && event.Buttons == 1 && ContainsPoint(event.Where);
}

void View::DrawParts(uint16_t mask)
{
    // The previous mask is not restored here; a caller wanting a full paint passes DmAll, as
    // Window::Show does.
    DrawMask = mask;
    Draw();
}
