// Groups: the ring of children, insertion, routing, modal execution, focus moves,
// resizing.
#include "kit/Group.h"

#include "kit/Commands.h"
#include "kit/Globals.h"

// Keeps child views in a circular list, hands events to them and carries them along when the group
// moves or changes size. Insertion links a view in and turns its group-relative bounds into
// absolute ones; from then on each move of the group has to shift the children by the same
// distance. An event passes through the group's own handler, then Current, then the whole ring. A
// modal run borrows a view, so it saves the options, Current and the global TopView first and puts
// them back afterwards.
Group::Group(const Rect& bounds) : View(bounds) {}

Group::~Group()
{
    Current = nullptr;
    // Last first; unlinking before the destruction keeps the child's own Done from
    // walking the ring again.
    while (Last)
        Remove(Last); // and destroyed with the answer
}

std::unique_ptr<View> Group::Remove(View* child)
{
    if (!child || child->Owner != this)
        return nullptr;
    Delete(child);
    if (child->Owner)
        return nullptr; // not in the ring after all: still its owner's
    return std::unique_ptr<View>(child);
}

void Group::Delete(View* child)
{
    if (!child || !Last || child->Owner != this)
        return;
    View* prev = Prev(child);
    if (!prev)
        return; // not in the ring after all
    // A sole child links to itself, so it is its own predecessor.
    if (prev == child) {
        Last = nullptr; // the only child
    } else {
        // The ring stays closed when Last goes: with A, B, C and Last = C, B.Next becomes A and B
        // becomes Last.
        prev->Next = child->Next;
        if (Last == child)
            Last = prev;
    }
    child->Owner = nullptr;
    child->Next = nullptr;
}

uint16_t Group::ExecView(View* view)
{
    if (!view)
        return CmCancel;
    const uint16_t savedOptions = view->Options;
    Group* const savedOwner = view->Owner;
    // Saved so that a modal run started inside another one gives control back to the outer view.
    View* const savedTop = ::TopView;
    View* const savedCurrent = Current;

    ::TopView = view;
    // Without Selectable, FocusNext passes over the view during the run; the saved options bring
    // the bit back.
    view->Options &= ~Selectable;
    view->SetState(Modal, true);
    // Entering leaves the old Current's Selected flag set, which is why Leaving below can restore
    // it without setting the flag again.
    SetCurrent(view, SelectMode::Entering);
    if (!savedOwner)
        InsertRaw(view);

    const uint16_t result = view->Execute();

    // Delete only unlinks, so a view lent for the run survives and stays the caller's; Remove
    // would hand over its ownership.
    if (!savedOwner)
        Delete(view);
    SetCurrent(savedCurrent, SelectMode::Leaving);
    view->SetState(Modal, false);
    view->Options = savedOptions;
    ::TopView = savedTop;
    return result;
}

void Group::InsertRaw(View* view)
{
    InsertBefore(view, First());
}

void Group::GrowBy(int dx, int dy)
{
    // The move takes the children along, then the far edges grow by twice the amount to make up
    // for it. With dx = 5, edges 10 and 50 become 5 and 45, then 5 and 55.
    MoveBy(-dx, -dy);
    Bounds.BX += 2 * dx;
    Bounds.BY += 2 * dy;
    ResizeChildren(2 * dx, 2 * dy);
}

void Group::Redraw()
{
    if (SizeState == SizeIconic)
        return;
    PointerGuard guard;
    ForEach([](View* child) { child->DrawParts(DmAll); });
}

void Group::ResizeChildren(int dw, int dh)
{
    // Setting both GrowLeft and GrowRight shifts a child sideways, while GrowRight alone widens
    // it. Bounds is written directly, so a child group does not pass the change to its own
    // children.
    ForEach([dw, dh](View* child) {
        if (child->GrowMode & GrowLeft)
            child->Bounds.AX += dw;
        if (child->GrowMode & GrowTop)
            child->Bounds.AY += dh;
        if (child->GrowMode & GrowRight)
            child->Bounds.BX += dw;
        if (child->GrowMode & GrowBottom)
            child->Bounds.BY += dh;
    });
}

void Group::Deliver(View* child, Event& event)
{
    child->HandleEvent(event);
    // ClearEvent leaves the clearing view in Info. Resetting it matters because Current is visited
    // again in the ring and would otherwise be drawn twice for one event.
    if (event.Info == child) {
        // The child consumed the event: repaint it once with the mask it left.
        child->Draw();
        event.Info = nullptr;
    }
}

void Group::HandleEvent(Event& event)
{
    // Routing goes on even when the event is cleared or empty; InputLine relies on such calls to
    // blink its cursor.
    View::HandleEvent(event);
    if (Current)
        Deliver(Current, event);
    // Current sees the event a second time when it did not clear it; views ignore
    // cleared events because they test What.
    ForEach([this, &event](View* child) { Deliver(child, event); });
}

void Group::MoveTo(int x, int y)
{
    // The distance must be taken before the base call changes Bounds.
    const int dx = x - Bounds.AX;
    const int dy = y - Bounds.AY;
    View::MoveTo(x, y);
    ForEach([dx, dy](View* child) { child->MoveBy(dx, dy); });
}

void Group::MoveBy(int dx, int dy)
{
    View::MoveBy(dx, dy);
    ForEach([dx, dy](View* child) { child->MoveBy(dx, dy); });
}

void Group::SetBounds(const Rect& bounds)
{
    const Rect old = Bounds;
    Bounds = bounds;
    const int dx = bounds.AX - old.AX;
    const int dy = bounds.AY - old.AY;
    // Children follow the corner first, then the size change goes through their grow modes. From X
    // edges 0 and 100 to 10 and 130, they move by 10 and get dw = 20.
    ForEach([dx, dy](View* child) { child->MoveBy(dx, dy); });
    ResizeChildren(bounds.Width() - old.Width(), bounds.Height() - old.Height());
}

void Group::Show()
{
    View::Show();
    ForEach([](View* child) { child->Show(); });
}

void Group::Hide()
{
    View::Hide();
    ForEach([](View* child) { child->Hide(); });
}

uint16_t Group::GetHelpCtx()
{
    // A nested group asks its own Current in turn, so the innermost non-zero context wins.
    if (Current) {
        const uint16_t context = Current->GetHelpCtx();
        if (context != 0)
            return context;
    }
    return HelpCtx;
}

void Group::InsertBefore(View* view, View* target)
{
    if (!view || view->Owner || (target && target->Owner != this))
        return;
    if (!Last) {
        view->Next = view;
        Last = view;
    } else if (!target) {
        view->Next = Last->Next;
        Last->Next = view;
        Last = view;
    } else {
        // When target is the first child, prev is Last, so the new view becomes first and Last
        // needs no change.
        View* prev = Prev(target);
        view->Next = target;
        prev->Next = view;
    }
    view->Owner = this;
    view->Select();
    // A child given at (8, 10) in a group whose corner is (100, 80) lands at (108, 90). Centred
    // then replaces that position.
    view->MoveBy(Bounds.AX, Bounds.AY);
    if (view->HasOption(Centred)) {
        // Integer division truncating toward zero, as the widths may exceed the group's.
        const int x = (Bounds.Width() - view->Bounds.Width()) / 2 + Bounds.AX;
        const int y = (Bounds.Height() - view->Bounds.Height()) / 2 + Bounds.AY;
        view->MoveTo(x, y);
    }
}

void Group::SetCurrent(View* view, SelectMode mode)
{
    if (view == Current)
        return;
    if (mode != SelectMode::Entering && Current)
        Current->SetState(Selected, false);
    if (mode != SelectMode::Leaving && view)
        view->SetState(Selected, true);
    Current = view;
}

void Group::FocusNext(Direction direction)
{
    if (!Current)
        return;
    View* candidate = Current;
    // The walk ends on reaching Current again, so focus stays put when no other child is enabled
    // and selectable.
    do {
        candidate = direction == Direction::Forward ? candidate->Next : Prev(candidate);
        if (!candidate)
            return; // Current is not in the ring
        if (candidate == Current)
            return;
    } while (candidate->HasState(Disabled) || !candidate->HasOption(Selectable));
    candidate->Select();
}

void Group::ForEach(const std::function<void(View*)>& fn)
{
    if (!Last)
        return;
    View* child = Last->Next;
    for (;;) {
        View* const next = child->Next;
        // Noted before the call, because fn may remove this child and so change Last.
        const bool last = child == Last;
        fn(child);
        if (last || !Last)
            break;
        child = next;
    }
}

View* Group::Prev(View* child) const
{
    if (!Last || !child)
        return nullptr;
    // Starting at Last finds the first child's predecessor at once; other children cost a walk.
    View* p = Last;
    do {
        if (p->Next == child)
            return p;
        p = p->Next;
    } while (p != Last);
    return nullptr;
}

int Group::IndexOf(const View* child) const
{
    if (!Last || !child)
        return 0;
    int index = 1;
    for (View* p = Last->Next;; p = p->Next, ++index) {
        if (p == child)
            return index;
        if (p == Last)
            return 0;
    }
}

View* Group::At(int index) const
{
    if (!Last || index < 1)
        return nullptr;
    View* p = Last->Next;
    for (int i = 1; i < index; ++i) {
        // Stops at the end instead of wrapping: with three children, At(4) reaches Last and gives
        // nullptr.
        if (p == Last)
            return nullptr;
        p = p->Next;
    }
    return p;
}

int Group::Count() const
{
    if (!Last)
        return 0;
    int n = 1;
    for (View* p = Last->Next; p != Last; p = p->Next)
        ++n;
    return n;
}

View* Group::TopView(View* view)
{
    if (::TopView)
        return ::TopView;
    for (View* v = view; v; v = v->Owner)
        if (v->HasState(Modal))
            return v;
    return nullptr;
}
