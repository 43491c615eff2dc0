// Groups: insertion, focus order, routing with the repaint of the consuming view,
// modal execution, resizing and destruction.
#include "tests/kit/KitFixture.h"
#include "tests/support/Own.h"

#include "kit/Window.h"

#include <memory>
#include <string>
#include <vector>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// A view that records what reaches it and what it is asked to paint.
class Probe : public View {
public:
    // Name and log are optional; tests that only count events or paints leave them out.
    explicit Probe(const Rect& bounds, std::string name = "", std::vector<std::string>* log = nullptr)
        : View(bounds), Name(std::move(name)), Log(log)
    {
    }
    ~Probe() override
    {
        if (Log)
            Log->push_back("~" + Name);
    }
    // The event is counted before it may be cleared, so the clearing view counts it too, while a
    // view that gets an already cleared event does not. DrawMask is set before ClearEvent, since
    // the owner's repaint uses it. A ClearKey of 0 switches clearing off.
    void HandleEvent(Event& event) override
    {
        View::HandleEvent(event);
        if (event.What != EvNothing)
            ++Seen;
        if (ClearKey && event.IsKey(ClearKey)) {
            DrawMask = MaskOnClear;
            ClearEvent(event);
        }
    }
    // Nothing is painted; the mask is recorded as it stands at the call, which tells a partial
    // repaint from a full one.
    void Draw() override
    {
        ++Draws;
        DrawMasks.push_back(DrawMask);
    }

    std::string Name;
    std::vector<std::string>* Log;
    int Seen = 0;
    int Draws = 0;
    std::vector<uint16_t> DrawMasks;
    uint16_t ClearKey = 0;
    uint16_t MaskOnClear = 0;
};

// A group that stays off screen: its children draw nothing real.
class Holder : public Group {
public:
    explicit Holder(const Rect& bounds) : Group(bounds) {}
    void Draw() override {}
    using Group::InsertBefore; // the ring's own operation, looked at directly
};

class GroupTest : public KitTest {};

} // namespace

TEST_F(GroupTest, InsertMovesByTheOwnersCornerAndIgnoresOwnedViews)
{
    Holder group(Rect(100, 50, 300, 200));
    auto* view = new Probe(Rect(10, 5, 40, 25));
    group.Insert(Own(view));
    // The group's corner (100, 50) is added: 10 + 100 = 110 and 5 + 50 = 55. From here on the
    // bounds are in screen coordinates.
    EXPECT_EQ(view->Bounds, Rect(110, 55, 140, 75));
    EXPECT_EQ(view->Owner, &group);
    EXPECT_EQ(group.Current, view);
    EXPECT_TRUE(view->HasState(View::Selected));

    // Already owned, or a target of another group: nothing changes.
    Holder other(Rect(0, 0, 50, 50));
    // A refused insertion must leave the view alone: it is neither moved a second time nor
    // destroyed, and its first owner keeps it.
    other.Insert(Own(view));
    EXPECT_EQ(view->Owner, &group);
    EXPECT_EQ(view->Bounds, Rect(110, 55, 140, 75));
    EXPECT_EQ(other.Count(), 0);
    auto stranger = std::make_unique<Probe>(Rect(0, 0, 5, 5));
    Probe foreignTarget(Rect(0, 0, 1, 1));
    // InsertBefore takes a plain pointer. As the target is no child of this group, the call does
    // nothing and stranger still belongs to the test.
    group.InsertBefore(stranger.get(), &foreignTarget);
    EXPECT_EQ(stranger->Owner, nullptr);
    EXPECT_EQ(group.Count(), 1);
}

TEST_F(GroupTest, OneCentredBitCentresOnBothAxes)
{
    Holder group(Rect(100, 50, 301, 200)); // width 201, height 150
    for (uint16_t bit : {View::CentredX, View::CentredY}) {
        auto* view = new Probe(Rect(0, 0, 50, 31));
        view->Options |= bit;
        group.Insert(Own(view));
        // With either bit set, x is 100 + 75 = 175 and y is 50 + 59 = 109. Both differences are
        // odd, so the halves are rounded down.
        EXPECT_EQ(view->Bounds, Rect(175, 109, 225, 140)) << bit; // (201-50)/2, (150-31)/2
    }
    // Wider than the group: the division truncates toward zero.
    auto* wide = new Probe(Rect(0, 0, 204, 20));
    wide->Options |= View::Centred;
    group.Insert(Own(wide));
    // (201 - 204) / 2 is -1 in C++, not -2, so the view starts one pixel left of the group, at 99.
    EXPECT_EQ(wide->Bounds.AX, 100 + (201 - 204) / 2);
    EXPECT_EQ(wide->Bounds.AX, 99);
}

TEST_F(GroupTest, RemoveHandsAChildBackAndNothingElse)
{
    std::vector<std::string> log;
    Holder group(Rect(0, 0, 100, 100));
    Probe& a = group.Add<Probe>(Rect(0, 0, 1, 1), "a", &log);
    Probe& b = group.Add<Probe>(Rect(0, 0, 1, 1), "b", &log);
    Probe stranger(Rect(0, 0, 1, 1));
    // A view that is not a child gives null, as does a null argument, and neither call touches the
    // ring.
    EXPECT_EQ(group.Remove(&stranger), nullptr);
    EXPECT_EQ(group.Remove(nullptr), nullptr);

    std::unique_ptr<View> taken = group.Remove(&a);
    ASSERT_EQ(taken.get(), &a);
    // Reading through a is still valid here, because taken now owns the object.
    EXPECT_EQ(a.Owner, nullptr);
    EXPECT_EQ(group.Count(), 1);
    EXPECT_EQ(group.First(), &b);
    EXPECT_TRUE(log.empty()) << "handed back, not destroyed";
    taken.reset();
    EXPECT_EQ(log, std::vector<std::string>{"~a"});
}

TEST_F(GroupTest, RingRunsFromTheNewestChildAndIndexesFromOne)
{
    Holder group(Rect(0, 0, 100, 100));
    auto* a = new Probe(Rect(0, 0, 1, 1));
    auto* b = new Probe(Rect(0, 0, 1, 1));
    auto* c = new Probe(Rect(0, 0, 1, 1));
    group.Insert(Own(a));
    group.Insert(Own(b));
    group.Insert(Own(c));
    // Each insertion goes to the front, so the ring reads c, b, a, and Last is the oldest child.
    EXPECT_EQ(group.First(), c);
    EXPECT_EQ(group.Last, a);
    EXPECT_EQ(group.IndexOf(c), 1);
    EXPECT_EQ(group.IndexOf(a), 3);
    EXPECT_EQ(group.At(2), b);
    // Indexes do not wrap: past the end At gives null. Prev does wrap, from the first child to the
    // last. Index 0 is never a child, so IndexOf can use it for "not found".
    EXPECT_EQ(group.At(4), nullptr);
    EXPECT_EQ(group.Prev(c), a);
    EXPECT_EQ(group.IndexOf(nullptr), 0);
    // InsertBefore a target puts the view just in front of it.
    auto* d = new Probe(Rect(0, 0, 1, 1));
    // The ring becomes c, b, d, a. As a is still the last child, Last does not change.
    group.InsertBefore(d, a);
    EXPECT_EQ(group.At(3), d);
    EXPECT_EQ(group.Last, a);
}

TEST_F(GroupTest, TabGoesToTheChildInsertedAfterAndSkipsUnselectable)
{
    Window window(Rect(0, 0, 300, 200), "Tab");
    auto* a = new Probe(Rect(10, 20, 50, 40), "a");
    auto* b = new Probe(Rect(10, 50, 50, 70), "b");
    auto* c = new Probe(Rect(10, 80, 50, 100), "c");
    auto* d = new Probe(Rect(10, 110, 50, 130), "d");
    for (Probe* p : {a, b, c, d})
        window.Insert(Own(p));
    // Inserting leaves the newest child, d, as Current, so the start is set by hand.
    window.SetCurrent(a, SelectMode::Normal);
    c->State |= View::Disabled;

    Event tab = Event::ForKey(KbTab);
    window.HandleEvent(tab);
    EXPECT_EQ(tab.What, EvNothing);
    EXPECT_EQ(window.Current, b);
    // A fresh event is needed, because the handled one was cleared to EvNothing.
    tab = Event::ForKey(KbTab);
    window.HandleEvent(tab);
    EXPECT_EQ(window.Current, d) << "the disabled child is skipped";

    Event back = Event::ForKey(KbShiftTab);
    window.HandleEvent(back);
    // Going back from d also skips the disabled c, so both directions apply the same test.
    EXPECT_EQ(window.Current, b);
    EXPECT_FALSE(d->HasState(View::Selected));
    EXPECT_TRUE(b->HasState(View::Selected));

    // With no other qualifying child nothing changes.
    a->Options &= ~View::Selectable;
    d->State |= View::Disabled;
    // The disabled c and d and the unselectable a are all ruled out, so b keeps the focus
    // whichever way the search goes.
    for (uint16_t key : {KbTab, KbShiftTab}) {
        Event e = Event::ForKey(key);
        window.HandleEvent(e);
        EXPECT_EQ(window.Current, b);
    }
}

TEST_F(GroupTest, AnUnclearedEventReachesCurrentTwiceAndOthersOnce)
{
    Holder group(Rect(0, 0, 100, 100));
    auto* a = new Probe(Rect(0, 0, 10, 10));
    auto* b = new Probe(Rect(0, 0, 10, 10));
    group.Insert(Own(a));
    group.Insert(Own(b));
    group.SetCurrent(a, SelectMode::Normal);
    Event key = Event::ForKey('x');
    group.HandleEvent(key);
    // The group offers the event to Current first and then to all its children, a among them.
    // Views that act on an event have to clear it, or they act twice.
    EXPECT_EQ(a->Seen, 2);
    EXPECT_EQ(b->Seen, 1);
}

TEST_F(GroupTest, AViewThatClearsIsRepaintedOnceWithItsDrawMask)
{
    Holder group(Rect(0, 0, 100, 100));
    auto* a = new Probe(Rect(0, 0, 10, 10));
    auto* b = new Probe(Rect(0, 0, 10, 10));
    group.Insert(Own(a));
    group.Insert(Own(b));
    group.SetCurrent(a, SelectMode::Normal);
    // Counters are reset after the set-up, so that only paints caused by the key are counted.
    a->Draws = b->Draws = 0;
    a->DrawMasks.clear();
    b->ClearKey = 'x';
    b->MaskOnClear = 0x0040;

    Event key = Event::ForKey('x');
    group.HandleEvent(key);
    EXPECT_EQ(key.What, EvNothing);
    // Info carries the view that cleared the event up to its owner, which repaints that view and
    // then resets the pointer.
    EXPECT_EQ(key.Info, nullptr) << "the owner forgets the clearing view after the repaint";
    EXPECT_EQ(b->Draws, 1);
    ASSERT_EQ(b->DrawMasks.size(), 1u);
    EXPECT_EQ(b->DrawMasks[0], 0x0040);
    EXPECT_EQ(a->Draws, 0);
    // In the pass that follows, b comes first as the newest child and clears the event, so a finds
    // nothing more to count.
    EXPECT_EQ(a->Seen, 1) << "Current saw it before b cleared it";
}

TEST_F(GroupTest, SelectionRepaintsOnlyTheFocusPartOfShownViews)
{
    Holder group(Rect(0, 0, 100, 100));
    auto* a = new Probe(Rect(0, 0, 10, 10));
    auto* b = new Probe(Rect(0, 0, 10, 10));
    group.Insert(Own(a));
    group.Insert(Own(b));
    // The views have to be shown first, since a change of selection repaints only what is on
    // screen.
    group.Show();
    a->DrawMasks.clear();
    b->DrawMasks.clear();
    group.SetCurrent(a, SelectMode::Normal);
    // b was Current from its insertion. It loses the mark and a gains it, which costs one focus
    // repaint each.
    EXPECT_EQ(a->DrawMasks, std::vector<uint16_t>{View::DmFocus});
    EXPECT_EQ(b->DrawMasks, std::vector<uint16_t>{View::DmFocus});
    // Entering keeps the old mark, leaving sets no new one.
    group.SetCurrent(b, SelectMode::Entering);
    EXPECT_TRUE(a->HasState(View::Selected));
    EXPECT_TRUE(b->HasState(View::Selected));
    group.SetCurrent(a, SelectMode::Leaving);
    // Leaving takes the mark from b and makes a Current again. a needs no new mark, because
    // Entering had left its old one in place.
    EXPECT_FALSE(b->HasState(View::Selected));
    EXPECT_EQ(group.Current, a);
}

TEST_F(GroupTest, ClickSelectsASelectableViewOnly)
{
    Holder group(Rect(0, 0, 100, 100));
    auto* a = new Probe(Rect(0, 0, 50, 50));
    auto* b = new Probe(Rect(50, 50, 100, 100));
    group.Insert(Own(a));
    group.Insert(Own(b));
    EXPECT_EQ(group.Current, b);
    Event click = Event::ForMouse(EvMouseDown, 1, 10, 10);
    group.HandleEvent(click);
    EXPECT_EQ(group.Current, a);
    b->State |= View::Disabled;
    click = Event::ForMouse(EvMouseDown, 1, 60, 60);
    group.HandleEvent(click);
    // The click falls on b, but b is disabled, so the selection stays where it was.
    EXPECT_EQ(group.Current, a);
    // A point on the right edge belongs to the neighbour, not to a.
    b->State &= ~View::Disabled;
    click = Event::ForMouse(EvMouseDown, 1, 50, 50);
    group.HandleEvent(click);
    // Bounds include their left and top edges but not the right and bottom ones. (50, 50) is
    // therefore outside a, which ends at 50, and inside b, which starts there.
    EXPECT_EQ(group.Current, b);
}

namespace {
// Ends its run when it sees the key, and remembers what it saw while running.
class ModalProbe : public View {
public:
    explicit ModalProbe(const Rect& bounds) : View(bounds) {}
    // The state has to be recorded during the run, because ExecView undoes all of it before it
    // returns.
    void HandleEvent(Event& event) override
    {
        if (event.IsKey(KbEnter)) {
            OwnerDuringRun = Owner;
            ModalDuringRun = HasState(Modal);
            SelectableDuringRun = HasOption(Selectable);
            TopDuringRun = ::TopView;
            EndModal(CmOK);
        }
    }
    void Draw() override {}
    Group* OwnerDuringRun = nullptr;
    bool ModalDuringRun = false;
    // This starts as true, the opposite of what the test expects, so a run that never saw Enter is
    // noticed.
    bool SelectableDuringRun = true;
    View* TopDuringRun = nullptr;
};
} // namespace

TEST_F(GroupTest, ExecViewInsertsAnUnownedViewForTheRunOnly)
{
    auto* before = new Probe(Rect(0, 0, 10, 10));
    Root.Insert(Own(before));
    ASSERT_EQ(Root.Current, before);
    ModalProbe modal(Rect(0, 0, 20, 20));
    // Queued before the call, because ExecView keeps reading events until the view ends the run.
    Root.Key(KbEnter);

    EXPECT_EQ(Root.ExecView(&modal), CmOK);
    EXPECT_EQ(modal.OwnerDuringRun, &Root);
    EXPECT_TRUE(modal.ModalDuringRun);
    EXPECT_FALSE(modal.SelectableDuringRun);
    EXPECT_EQ(modal.TopDuringRun, &modal);

    // The view lives on the test's stack, so it must be out of the ring again before it goes out
    // of scope.
    EXPECT_EQ(modal.Owner, nullptr);
    EXPECT_EQ(Root.IndexOf(&modal), 0);
    EXPECT_EQ(Root.Current, before);
    EXPECT_TRUE(before->HasState(View::Selected));
    EXPECT_FALSE(modal.HasState(View::Modal));
    EXPECT_FALSE(modal.HasState(View::Selected));
    // Selectable is off only during the run and comes back afterwards, so the view can be run or
    // inserted again.
    EXPECT_TRUE(modal.HasOption(View::Selectable));
    EXPECT_EQ(::TopView, nullptr);
    EXPECT_EQ(Root.ExecView(nullptr), CmCancel);
}

TEST_F(GroupTest, TopViewIsTheGlobalElseTheNearestModalOwner)
{
    Holder outer(Rect(0, 0, 100, 100));
    auto* inner = new Holder(Rect(0, 0, 50, 50));
    auto* leaf = new Probe(Rect(0, 0, 5, 5));
    outer.Insert(Own(inner));
    inner->Insert(Own(leaf));
    EXPECT_EQ(Group::TopView(leaf), nullptr);
    outer.State |= View::Modal;
    // The search walks up the owners from the leaf and stops at the first modal one. Once inner is
    // modal as well, it is found before outer.
    EXPECT_EQ(Group::TopView(leaf), &outer);
    inner->State |= View::Modal;
    EXPECT_EQ(Group::TopView(leaf), inner);
    ::TopView = &outer;
    // The global wins even though the modal inner is nearer. It is set back to null afterwards,
    // because outer is about to be destroyed.
    EXPECT_EQ(Group::TopView(leaf), &outer);
    ::TopView = nullptr;
}

TEST_F(GroupTest, MouseEventFollowsMovesAndAnswersFalseOnTheRelease)
{
    auto* view = new Probe(Rect(0, 0, 100, 100));
    Root.Insert(Own(view));
    Root.Press(10, 10);
    Root.MoveMouse(20, 15);
    Root.Key('k'); // not asked for: skipped
    Root.MoveMouse(30, 25);
    Root.Release(30, 25);
    Event event;
    view->GetEvent(event);
    ASSERT_EQ(event.What, EvMouseDown);
    std::vector<Point> moves;
    // MouseEvent reads on until a move or the release arrives and drops everything else. A release
    // ends the loop and is left in event for the caller.
    while (view->MouseEvent(event, EvMouseMove))
        moves.push_back(event.Where);
    EXPECT_EQ(event.What, EvMouseUp);
    EXPECT_EQ(moves, (std::vector<Point>{{20, 15}, {30, 25}}));
}

TEST_F(GroupTest, SetBoundsMovesChildrenAndGrowsOnlyDirectChildren)
{
    Holder group(Rect(0, 0, 200, 100));
    auto* right = new Probe(Rect(150, 10, 190, 30));
    // With both side bits set, both edges shift by the growth, so the view keeps its width and its
    // distance from the right edge: 150 + 50 + 50 = 250.
    right->GrowMode = View::GrowLeft | View::GrowRight;
    auto* stretch = new Probe(Rect(10, 40, 190, 90));
    stretch->GrowMode = View::GrowRight | View::GrowBottom;
    auto* sub = new Holder(Rect(10, 10, 60, 30));
    sub->GrowMode = View::GrowRight;
    auto* grandchild = new Probe(Rect(0, 0, 20, 10));
    grandchild->GrowMode = View::GrowAll;
    group.Insert(Own(right));
    group.Insert(Own(stretch));
    group.Insert(Own(sub));
    sub->Insert(Own(grandchild)); // at (10, 10)-(30, 20)

    group.SetBounds(Rect(50, 20, 300, 150)); // moved by (50, 20), grown by (50, 30)
    EXPECT_EQ(right->Bounds, Rect(250, 30, 290, 50));
    // The left edge only moves, 10 + 50 = 60, while the right one also grows, 190 + 50 + 50 = 290.
    // Vertically, the bottom becomes 90 + 20 + 30 = 140.
    EXPECT_EQ(stretch->Bounds, Rect(60, 60, 290, 140));
    EXPECT_EQ(sub->Bounds, Rect(60, 30, 160, 50));
    // GrowAll has no effect here, although sub itself became 50 wider.
    EXPECT_EQ(grandchild->Bounds, Rect(60, 30, 80, 40)) << "moved with its owner, never resized";

    group.GrowBy(5, 2);
    EXPECT_EQ(group.Bounds, Rect(45, 18, 305, 152));
    // GrowBy pushes each side out by 5 and 2, so the corner moves by -5 and the width grows by 10:
    // 250 - 5 + 10 = 255. Vertically the view only moves, by -2.
    EXPECT_EQ(right->Bounds, Rect(255, 28, 295, 48));
}

TEST_F(GroupTest, DestructionGoesLastChildFirstAndUnlinks)
{
    std::vector<std::string> log;
    {
        Holder group(Rect(0, 0, 10, 10));
        for (const char* name : {"a", "b", "c"})
            group.Insert(Own(new Probe(Rect(0, 0, 1, 1), name, &log)));
        // A child destroyed on its own leaves the ring and is not Current any more.
        auto* b = static_cast<Probe*>(group.At(2));
        group.SetCurrent(b, SelectMode::Normal);
        delete b;
        EXPECT_EQ(group.Count(), 2);
        // No other child takes over: Current becomes null until something is selected again.
        EXPECT_EQ(group.Current, nullptr);
    }
    // b was deleted by hand. The group then destroys the rest from Last, the oldest child, towards
    // the newest.
    EXPECT_EQ(log, (std::vector<std::string>{"~b", "~a", "~c"}));
}

TEST_F(GroupTest, AddMakesTheChildInFrontAndTheGroupOwnsIt)
{
    std::vector<std::string> log;
    {
        Holder group(Rect(10, 20, 100, 100));
        group.Add<Probe>(Rect(0, 0, 1, 1), "old", &log);
        Probe& added = group.Add<Probe>(Rect(1, 2, 3, 4), "new", &log);
        EXPECT_EQ(group.First(), &added);
        EXPECT_EQ(added.Owner, &group);
        EXPECT_EQ(added.Name, "new");
        // Insert gives back a reference of the child's own type, which stays valid for as long as
        // the group owns the child.
        Probe& third = group.Insert(std::make_unique<Probe>(Rect(0, 0, 1, 1), "third", &log));
        EXPECT_EQ(group.First(), &third);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"~old", "~new", "~third"}));
}

TEST_F(GroupTest, ForEachToleratesRemovingTheChildItIsGiven)
{
    Holder group(Rect(0, 0, 10, 10));
    for (int i = 0; i < 4; ++i)
        group.Insert(Own(new Probe(Rect(0, 0, 1, 1), std::to_string(i))));
    std::vector<std::string> visited;
    // The walk has to find the next child before it calls the function, since the current one may
    // be gone afterwards. Deleting the last remaining child must also end the walk.
    group.ForEach([&](View* child) {
        visited.push_back(static_cast<Probe*>(child)->Name);
        delete child;
    });
    EXPECT_EQ(visited, (std::vector<std::string>{"3", "2", "1", "0"}));
    EXPECT_EQ(group.Count(), 0);
    EXPECT_EQ(group.First(), nullptr);
}

TEST_F(GroupTest, EventsPassUpToTheRootAndPutEventComesBackFirst)
{
    auto* sub = new Holder(Rect(0, 0, 100, 100));
    auto* leaf = new Probe(Rect(0, 0, 10, 10));
    Root.Insert(Own(sub));
    sub->Insert(Own(leaf));
    Root.Key('a');
    Event posted = Event::ForCommand(1012);
    // The event passes from leaf through sub up to Root and is put ahead of the waiting key, so
    // the next GetEvent returns the command although the key was queued first.
    leaf->PutEvent(posted);
    Event event;
    leaf->GetEvent(event);
    EXPECT_TRUE(event.IsCommand(1012));
    leaf->GetEvent(event);
    EXPECT_TRUE(event.IsKey('a'));
}

TEST_F(GroupTest, ViewStoreWritesFifteenBytesWithoutRunFlags)
{
    View view(Rect(-2, 3, 400, 0x1234));
    view.GrowMode = 0x05;
    view.State = 0x8000 | 0x0808 | View::Shown | View::Selected;
    view.HelpCtx = 20100;
    std::vector<uint8_t> bytes;
    view.Store(bytes);
    ASSERT_EQ(bytes.size(), 15u);
    // Words are stored low byte first: -2 is FE FF and 400 is 90 01. GrowMode takes one byte. The
    // state is written as 0x8009, without the 0x0800 bit set above, and the help context 20100
    // ends the record as 84 4E.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0xFE, 0xFF, 3, 0, 0x90, 0x01, 0x34, 0x12, 0x05, 0x09, 0x80, 0x01, 0x00, 0x84,
                                           0x4E}));
    // The copy starts with other bounds, so a match can only come from the stored bytes.
    View copy(Rect(0, 0, 1, 1));
    ASSERT_TRUE(copy.Load(bytes));
    EXPECT_EQ(copy.Bounds, view.Bounds);
    EXPECT_EQ(copy.State, 0x8009);
    EXPECT_EQ(copy.HelpCtx, 20100);
    // One byte short of a full record is enough for Load to refuse it.
    EXPECT_FALSE(copy.Load(std::vector<uint8_t>(14, 0)));
}

} // namespace VEL52_UNIT
} // namespace
