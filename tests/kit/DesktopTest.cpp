// The desktop's window stack: opening, raising, clicks on lower windows, closing,
// cascading, tiling, unique titles and modal runs.
#include "tests/kit/KitFixture.h"
#include "tests/support/Own.h"

#include "kit/Desktop.h"
#include "kit/Window.h"

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// A window that writes down its hides, shows, title repaints and destruction.
class LogWindow : public Window {
public:
    LogWindow(const Rect& bounds, const std::string& title, std::vector<std::string>* log)
        : Window(bounds, title), Log(log)
    {
    }
    // The note can still read Title here, because the Window part of the object is destroyed only
    // after this body has run. The vector behind Log must outlive the window for the same reason.
    ~LogWindow() override { Note("destroy"); }
    void Show() override
    {
        Note("show");
        Window::Show();
    }
    void Hide() override
    {
        Note("hide");
        Window::Hide();
    }
    // Only a paint whose DrawMask is exactly DmTitle is noted. A full paint leaves no entry, so
    // "title X" in a log means that X repainted its title and nothing else.
    void Draw() override
    {
        if (DrawMask == DmTitle)
            Note("title");
        Window::Draw();
    }
    // Neither data call is passed on to Window. The entries show when the desktop makes them and,
    // for a store, with which command.
    void LoadData() override { Note("load"); }
    void StoreData(uint16_t command) override { Note("store " + std::to_string(command)); }

    void Note(const std::string& what)
    {
        // A null Log makes the window silent, for tests that do not read its entries.
        if (Log)
            Log->push_back(what + " " + Title);
    }
    std::vector<std::string>* Log;
};

// A control that counts the presses it is given.
class PressCounter : public View {
public:
    explicit PressCounter(const Rect& bounds) : View(bounds) {}
    // The press is counted but not cleared, so one click can be counted twice: a group offers an
    // uncleared event to its current child and then again in its pass over all children.
    void HandleEvent(Event& event) override
    {
        if (event.What == EvMouseDown)
            ++Presses;
    }
    int Presses = 0;
};

// Keeps one desktop inside Root and one Log that its windows share. Tests clear Log just before
// the action they measure, so that entries from opening the windows do not mix in.
class DesktopTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        Desk = new Desktop();
        // Ownership goes to Root here; Desk stays behind as a plain pointer for the tests.
        Root.Insert(Own(Desk));
        // The application's layout: inside the frame, between menu bar and status line.
        Desk->SetBounds(Rect(1, 21, 638, 458));
    }
    void TearDown() override
    {
        // Root owns the desktop, yet it can be deleted directly, because a destroyed child unlinks
        // itself from its owner's ring.
        delete Desk; // before Log, which its windows write to
        KitTest::TearDown();
    }

    // The bounds are relative to the desktop's corner, and the desktop owns the window afterwards.
    // Use this only for windows that must open: a refused one is destroyed, and the returned
    // pointer would then dangle.
    LogWindow* Open(const Rect& bounds, const std::string& title)
    {
        auto* w = new LogWindow(bounds, title, &Log);
        EXPECT_TRUE(Desk->InsertWindow(Own(w)));
        return w;
    }

    // Lists the stack from bottom to top, so the last title is that of TopWindow().
    std::vector<std::string> Titles() const
    {
        std::vector<std::string> titles;
        for (const auto& w : Desk->Windows)
            titles.push_back(w->Title);
        return titles;
    }

    ::testing::AssertionResult OnlyTopSelected() const
    {
        // Comparing two conditions catches both a top window without its mark and a lower one that
        // kept it. An empty desktop passes, since there is nothing to compare.
        for (const auto& w : Desk->Windows)
            if (w->IsSelected() != (w.get() == Desk->TopWindow()))
                return ::testing::AssertionFailure() << w->Title << " has the wrong selection mark";
        return ::testing::AssertionSuccess();
    }

    Desktop* Desk = nullptr;
    std::vector<std::string> Log;
};

using Strings = std::vector<std::string>;

} // namespace

TEST_F(DesktopTest, OpeningMovesByTheDesktopCornerAndSelectsTheNewTop)
{
    LogWindow* a = Open(Rect(10, 10, 200, 150), "A");
    // The desktop's corner (1, 21) is added to both corners: 10 + 1 = 11 and 10 + 21 = 31,
    // likewise 201 and 171 at the lower right.
    EXPECT_EQ(a->Bounds, Rect(11, 31, 201, 171));
    EXPECT_EQ(a->Owner, Desk);
    EXPECT_EQ(a->Colours, &WindowColours);
    Log.clear();
    LogWindow* b = Open(Rect(300, 10, 500, 150), "B");
    // The old top loses its mark before the new window loads its data, and the data is loaded
    // before the window is shown, so the first paint can already use it.
    EXPECT_EQ(Log, (Strings{"title A", "load B", "show B"}));
    EXPECT_EQ(Desk->TopWindow(), b);
    EXPECT_TRUE(OnlyTopSelected());
    EXPECT_TRUE(b->HasState(View::Shown));
    EXPECT_EQ(Desk->Count(), 0) << "windows are not children of the desktop";

    auto* centred = new LogWindow(Rect(0, 0, 201, 100), "C", &Log);
    // One centring bit is enough to centre on both axes: x is 1 + 436 / 2 = 219 and y is 21 + 337
    // / 2 = 189, although only CentredY is set.
    centred->Options |= View::CentredY;
    Desk->InsertWindow(Own(centred));
    EXPECT_EQ(centred->Bounds.A(), (Point{1 + (637 - 201) / 2, 21 + (437 - 100) / 2}));
}

TEST_F(DesktopTest, AMinimisedWindowLiesWhereItWasOpenedInsideTheDesktop)
{
    // The pattern makes misplaced pixels visible. Comparing the screen with this copy after
    // CloseAll shows whether each window put back exactly the background it had covered.
    PaintPattern();
    const std::vector<uint8_t> pattern = ScreenPixels();
    // Built with bounds relative to the desktop, as every window is: its icon's
    // place goes through the same conversion as its bounds.
    LogWindow* a = Open(Rect(10, 0, 200, 150), "A");
    auto* centred = new LogWindow(Rect(0, 0, 200, 100), "Centred", &Log);
    centred->Options |= View::Centred;
    ASSERT_TRUE(Desk->InsertWindow(Own(centred)));
    // Read before minimising, because the icon is expected at the corner that centring produced,
    // not at the (0, 0) the window was built with.
    const Point corner = centred->Bounds.A();

    a->SetSizeState(Group::SizeIconic);
    // The icon is 100 by 15 pixels and starts at the opening corner: (10 + 1, 0 + 21) gives (11,
    // 21), the desktop's top row.
    EXPECT_EQ(a->Bounds, Rect(11, 21, 111, 36)) << "not over the menu bar above the desktop";
    centred->SetSizeState(Group::SizeIconic);
    EXPECT_EQ(centred->Bounds, Rect(corner.X, corner.Y, corner.X + 100, corner.Y + 15));
    // The zoom icon gives the normal size back.
    a->SetSizeState(Group::SizeNormal);
    EXPECT_EQ(a->Bounds, Rect(11, 21, 201, 171));
    Desk->CloseAll();
    EXPECT_EQ(ScreenPixels(), pattern);
}

TEST_F(DesktopTest, RaisingAUnderCHidesCAndAAndLeavesBUntouched)
{
    PaintPattern();
    const std::vector<uint8_t> pattern = ScreenPixels();
    Open(Rect(10, 10, 200, 150), "A");
    Open(Rect(400, 10, 600, 150), "B");
    Open(Rect(150, 100, 350, 300), "C"); // overlaps A only
    // The result holds stack indexes, not windows: 2 is C. B at index 1 also lies above A but
    // shares no pixels with it, so it is left out.
    EXPECT_EQ(Desk->OverlapSet(0), (std::vector<int>{2}));
    Log.clear();

    EXPECT_TRUE(Desk->BringToFront(0));
    // Hiding goes from the top down, because C's saved background contains pixels of A and must be
    // put back first. Showing then follows the new order from the bottom up, so that A saves a
    // background with C in it. B has no entry at all.
    EXPECT_EQ(Log, (Strings{"title C", "hide C", "hide A", "show C", "show A", "title A"}));
    EXPECT_EQ(Titles(), (Strings{"B", "C", "A"}));
    EXPECT_TRUE(OnlyTopSelected());

    Desk->CloseAll();
    EXPECT_EQ(ScreenPixels(), pattern);
}

TEST_F(DesktopTest, RaisingAWindowNothingOverlapsRepaintsOnlyTwoTitles)
{
    Open(Rect(10, 10, 200, 150), "A");
    Open(Rect(400, 10, 600, 150), "B");
    Log.clear();
    // False here does not mean that the order stayed the same: A does move to the top. No window
    // had to be hidden and shown again, unlike in the overlapping case, which returns true.
    EXPECT_FALSE(Desk->BringToFront(0));
    EXPECT_EQ(Log, (Strings{"title B", "title A"}));
    EXPECT_EQ(Titles(), (Strings{"B", "A"}));
}

TEST_F(DesktopTest, OverlapSetFollowsChainsThroughOtherWindows)
{
    Open(Rect(10, 10, 100, 100), "A");
    Open(Rect(300, 10, 400, 100), "B");  // apart from A
    Open(Rect(90, 90, 200, 200), "C");   // over A
    Open(Rect(190, 190, 310, 300), "D"); // over C only
    Open(Rect(500, 300, 600, 400), "E"); // apart
    // D does not touch A, but it lies over C, which does. Hiding C needs D out of the way first,
    // so the set grows through each window it takes in.
    EXPECT_EQ(Desk->OverlapSet(0), (std::vector<int>{2, 3}));
    EXPECT_EQ(Desk->OverlapSet(1), (std::vector<int>{}));
    // E paints its bevel through x = BX + 1 = 601: a window whose saved border starts
    // there holds E's pixels, one a pixel further right does not.
    Open(Rect(603, 300, 630, 400), "F");
    EXPECT_EQ(Desk->OverlapSet(4), (std::vector<int>{}));
    Open(Rect(602, 300, 630, 400), "G");
    // G also lies over F, yet F at index 5 is not in the set. The chain runs only upwards, to
    // windows above one already taken, and F is below G and clear of E.
    EXPECT_EQ(Desk->OverlapSet(4), (std::vector<int>{6}));
}

TEST_F(DesktopTest, AClickOnALowerWindowRaisesItWithoutReachingItsControls)
{
    LogWindow* a = Open(Rect(10, 10, 300, 250), "A");
    auto* control = new PressCounter(Rect(10, 30, 100, 60));
    a->Insert(Own(control)); // at (21, 61)
    Open(Rect(150, 100, 400, 350), "C");
    // The point is left of C, which starts at x = 151, and inside the control at (21, 61)-(111,
    // 91). Without the raise, the press would belong to the control.
    Root.Click(40, 70); // A's uncovered part, on the control
    Root.Run();
    EXPECT_EQ(Desk->TopWindow(), a);
    EXPECT_EQ(control->Presses, 0);
    EXPECT_TRUE(OnlyTopSelected());
    // Now on top, the next click is the control's.
    Root.Click(40, 70);
    Root.Run();
    // At least one, not exactly one, because the control leaves the press uncleared and may be
    // given it twice.
    EXPECT_GE(control->Presses, 1);
}

TEST_F(DesktopTest, ClicksSkipWindowsThatCannotBeSelected)
{
    LogWindow* a = Open(Rect(10, 10, 300, 250), "A");
    LogWindow* b = Open(Rect(20, 20, 310, 260), "B");
    Open(Rect(350, 100, 600, 350), "C");
    // The option is taken away after opening, so B keeps its place in the stack between A and C
    // and still covers the clicked point.
    b->Options &= ~View::Selectable;
    Root.Click(100, 100); // on B, over A
    Root.Run();
    EXPECT_EQ(Desk->TopWindow(), a);
    // The rule holds for direct calls as well as for clicks: raising an unselectable window is
    // refused and the order stays as it was.
    EXPECT_FALSE(Desk->BringToFront(Desk->IndexOfTitle("B")));
    EXPECT_EQ(Desk->TopWindow(), a);
}

TEST_F(DesktopTest, AWindowThatCannotBeShownIsNotOpenedAndTheTopKeepsTheFocus)
{
    PaintPattern();
    LogWindow* a = Open(Rect(10, 10, 200, 150), "A");
    const std::vector<uint8_t> withA = ScreenPixels();
    auto big = std::make_unique<LogWindow>(Rect(50, 50, 400, 300), "Big", &Log);
    // With this option the background has to fit in memory, so the limit set next makes showing
    // the window fail.
    big->WindowOptions |= Window::KeepBackgroundInMemory;
    Memory::SetLimit(1000); // not even one strip of the screen under it fits
    Log.clear();
    EXPECT_EQ(Desk->InsertWindow(std::move(big)), nullptr);
    // The limit is taken off before the checks, so that later windows and repaints do not run into
    // it.
    Memory::SetLimit(-1);
    EXPECT_EQ(Log.back(), "destroy Big") << "the refused window is disposed of, never left half-open";
    EXPECT_EQ(Titles(), Strings{"A"});
    EXPECT_TRUE(a->IsSelected()) << "the keys stay with the window the user sees";
    EXPECT_TRUE(OnlyTopSelected());
    // A's title is marked again; the rest of A was not touched. (The failure itself
    // writes "Insufficient memory" where the graphics position is.)
    const Rect area = a->Bounds.Grown(1, 1);
    // The count runs over A's bounds plus one pixel on each side, which takes in the bevel. The
    // saved screen is stored row by row, 640 pixels to a row, hence y * 640 + x.
    int changed = 0;
    for (int y = area.AY; y <= area.BY; ++y)
        for (int x = area.AX; x <= area.BX; ++x)
            changed += Pixel(x, y) != withA[static_cast<size_t>(y) * 640 + x];
    EXPECT_EQ(changed, 0);
    // Keys reach A, not the window that is not there.
    Root.Key(KbF5);
    Root.Run();
    // A zooms only if F5 reached it, which shows that the focus really went back and not just the
    // title mark.
    EXPECT_EQ(a->SizeState, Group::SizeZoomed);
}

TEST_F(DesktopTest, DuplicateTitleIsRefusedAndTheOpenWindowRaised)
{
    LogWindow* a = Open(Rect(10, 10, 200, 150), "A");
    Open(Rect(300, 10, 500, 150), "B");
    // The log pointer is null because this window is refused and nothing here reads its entries.
    auto second = std::make_unique<LogWindow>(Rect(50, 50, 100, 100), "A", nullptr);
    EXPECT_EQ(Desk->InsertWindow(std::move(second)), nullptr);
    EXPECT_EQ(Desk->TopWindow(), a);
    EXPECT_EQ(Desk->WindowCount(), 2);
    // Titles compare on their first 79 characters, on both sides.
    const std::string longTitle(80, 'L');
    Open(Rect(10, 200, 200, 300), longTitle);
    // Raising A left the order B, A, so the long title sits at index 2. The search below differs
    // from it only in character 80, which is not compared, and finds the same window.
    EXPECT_EQ(Desk->IndexOfTitle(longTitle), 2);
    EXPECT_EQ(Desk->IndexOfTitle(longTitle.substr(0, 79) + "X"), 2);
    EXPECT_EQ(Desk->IndexOfTitle("none"), -1);
}

TEST_F(DesktopTest, AWindowHandedOverIsOpenedOrDestroyedWhenRefused)
{
    LogWindow* a = Open(Rect(10, 10, 200, 150), "A");
    EXPECT_EQ(Desk->InsertWindow(std::make_unique<LogWindow>(Rect(50, 50, 100, 100), "A", &Log)), nullptr);
    // Both windows are called "A", but the entry can only come from the second one, since the
    // first is still the top window in the next check.
    EXPECT_EQ(Log.back(), "destroy A") << "the refused window is not leaked";
    EXPECT_EQ(Desk->TopWindow(), a);
    // InsertWindow returns a pointer of the type it was given, or null on refusal, so the caller
    // can go on using the window after handing over ownership.
    LogWindow* b = Desk->InsertWindow(std::make_unique<LogWindow>(Rect(50, 50, 100, 100), "B", &Log));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Desk->TopWindow(), b);
    EXPECT_EQ(b->Owner, Desk);
}

TEST_F(DesktopTest, CommandsCloseTheTopWindowAndStoreItsEndState)
{
    Open(Rect(10, 10, 200, 150), "A");
    Open(Rect(100, 100, 300, 250), "B");
    Open(Rect(200, 200, 400, 350), "C");
    Desk->TopWindow()->EndState = CmOK;
    Log.clear();
    Root.Post(Event::ForCommand(CmOK));
    Root.Run();
    // Data is stored before anything else happens to the window, and destruction comes last, after
    // the window below has taken over. StoreData receives CmOK, which is 10.
    EXPECT_EQ(Log.front(), "store 10 C");
    EXPECT_EQ(Log.back(), "destroy C");
    EXPECT_EQ(Titles(), (Strings{"A", "B"}));
    EXPECT_TRUE(OnlyTopSelected());
    // Each command closes one window, so the two that are left, B and then A, are gone after the
    // loop.
    for (uint16_t command : {CmCancel, CmClose}) {
        Root.Post(Event::ForCommand(command));
        Root.Run();
    }
    EXPECT_EQ(Desk->WindowCount(), 0);
    Root.Post(Event::ForCommand(CmClose)); // nothing left: nothing happens
    Root.Run();
    EXPECT_FALSE(Desk->CloseTop());
}

TEST_F(DesktopTest, F6AndNextWindowBringTheBottomWindowUp)
{
    Open(Rect(10, 10, 200, 150), "A");
    Open(Rect(100, 100, 300, 250), "B");
    Open(Rect(200, 200, 400, 350), "C");
    Root.Key(KbF6);
    Root.Run();
    EXPECT_EQ(Titles(), (Strings{"B", "C", "A"}));
    // Two more steps complete the round: B, C, A becomes C, A, B and then A, B, C. The key and the
    // command are thus shown to do the same as F6.
    Root.Key(KbAltF6);
    Root.Post(Event::ForCommand(CmNextWindow));
    Root.Run();
    EXPECT_EQ(Titles(), (Strings{"A", "B", "C"}));
    EXPECT_TRUE(OnlyTopSelected());
}

// The program's processor window cannot be selected and lies at the bottom: F6
// raises the lowest window that can be.
TEST_F(DesktopTest, F6SkipsABottomWindowThatCannotBeSelected)
{
    LogWindow* chip = Open(Rect(400, 1, 600, 50), "Chip");
    // The complement is computed as an int, so the cast brings it back to the 16 bits of Options.
    chip->Options &= static_cast<uint16_t>(~View::Selectable);
    Open(Rect(10, 60, 300, 250), "Buffer");
    Open(Rect(100, 100, 400, 300), "Help");
    Root.Key(KbF6);
    Root.Run();
    // Chip keeps index 0 while the others rotate above it: Buffer is the lowest window that may be
    // raised, so it goes over Help.
    EXPECT_EQ(Titles(), (Strings{"Chip", "Help", "Buffer"}));
    Root.Key(KbF6);
    Root.Run();
    EXPECT_EQ(Titles(), (Strings{"Chip", "Buffer", "Help"}));
    EXPECT_TRUE(OnlyTopSelected() || !chip->IsSelected());

    // Only the top window can be selected: nothing changes.
    Desk->Windows[1]->Options &= static_cast<uint16_t>(~View::Selectable);
    // Index 1 is Buffer at this point. With it and Chip ruled out, Help is the sole candidate and
    // is on top already.
    Root.Key(KbF6);
    Root.Run();
    EXPECT_EQ(Titles(), (Strings{"Chip", "Buffer", "Help"}));
}

// Many windows, or large ones: every window stays inside the desktop, in the
// cascade's order (each corner right of and below the one under it), and none below
// its minimum size.
TEST_F(DesktopTest, CascadeShrinksWindowsSoThatEveryOneFitsTheDesktop)
{
    PaintPattern();
    const std::vector<uint8_t> pattern = ScreenPixels();
    // With steps of 16 rows, the last of 25 windows would start at 22 + 24 * 16 = 406 and end at
    // 556, far below the desktop. The second case is too large even for its first window: 22 + 436
    // = 458 passes the limit of 456.
    const std::vector<std::pair<int, Rect>> cases = {
        {25, Rect(0, 0, 200, 150)},
        {3, Rect(0, 0, 636, 436)},
        {40, Rect(0, 0, 100, 20)}, // below the minimum size: kept
    };
    for (const auto& [count, size] : cases) {
        SCOPED_TRACE(std::to_string(count) + " windows");
        // The windows start scattered, so the cascade has to move them. The number in each title
        // keeps it unique, because a repeated title would be refused.
        for (int i = 0; i < count; ++i)
            Open(size.Moved(i % 7 * 20, i % 5 * 30), "W" + std::to_string(i));
        Root.Post(Event::ForCommand(CmCascade));
        Root.Run();
        const Rect& desk = Desk->Bounds;
        for (int i = 0; i < count; ++i) {
            const Rect b = Desk->Windows[i]->Bounds;
            // A window already smaller than its minimum is not enlarged, so the lower limit is the
            // smaller of the two values. The same holds for the width below.
            const int minHeight = std::min(Desk->Windows[i]->MinHeight, size.Height());
            EXPECT_TRUE(b.AX > desk.AX && b.AY > desk.AY && b.BX <= desk.BX - 2 && b.BY <= desk.BY - 2)
                << i << ": " << b.AX << "," << b.AY << "-" << b.BX << "," << b.BY;
            EXPECT_GE(b.Width(), std::min(Desk->Windows[i]->MinWidth, size.Width())) << i;
            EXPECT_GE(b.Height(), minHeight) << i;
            if (i > 0) {
                EXPECT_GT(b.AY, Desk->Windows[i - 1]->Bounds.AY) << i;
                EXPECT_GT(b.AX, Desk->Windows[i - 1]->Bounds.AX) << i;
            }
        }
        // Emptying the desktop lets the next case use the titles from "W0" again and checks the
        // background after each case.
        Desk->CloseAll();
        EXPECT_EQ(ScreenPixels(), pattern);
    }
}

TEST_F(DesktopTest, CascadePlacesCornersFiveRightAndSixteenDown)
{
    PaintPattern();
    const std::vector<uint8_t> pattern = ScreenPixels();
    Open(Rect(300, 200, 500, 350), "A");
    Open(Rect(10, 10, 110, 110), "B");
    Open(Rect(200, 30, 420, 180), "C");
    Root.Post(Event::ForCommand(CmCascade));
    Root.Run();
    // The first corner is three right and one down from the desktop's (1, 21). Windows keep their
    // sizes, as there is room: A is still 200 by 150, and B follows at (4 + 5, 22 + 16).
    EXPECT_EQ(Desk->Windows[0]->Bounds, Rect(4, 22, 204, 172));
    EXPECT_EQ(Desk->Windows[1]->Bounds, Rect(9, 38, 109, 138));
    EXPECT_EQ(Desk->Windows[2]->Bounds, Rect(14, 54, 234, 204));
    Desk->CloseAll();
    EXPECT_EQ(ScreenPixels(), pattern);
}

TEST_F(DesktopTest, TwoWindowsTileFullWidthOneAboveTheOther)
{
    Open(Rect(300, 200, 500, 350), "A");
    LogWindow* b = Open(Rect(10, 10, 110, 110), "B");
    // A zoomed window must go back to normal size when it is tiled, or its state would no longer
    // match its bounds.
    b->SetSizeState(Group::SizeZoomed);
    Root.Post(Event::ForCommand(CmTile));
    Root.Run();
    // The rows from 23 to 455 span 432. Less a gap of 3, that leaves 429, split into 214 and 215,
    // with the odd pixel going to the lower window.
    EXPECT_EQ(Desk->Windows[0]->Bounds, Rect(4, 23, 636, 237));
    EXPECT_EQ(Desk->Windows[1]->Bounds, Rect(4, 240, 636, 455));
    EXPECT_EQ(b->SizeState, Group::SizeNormal);
    EXPECT_TRUE(b->HasState(View::Shown));
}

TEST_F(DesktopTest, FiveWindowsTileAsAColumnOfTwoAndAColumnOfThree)
{
    for (const char* t : {"A", "B", "C", "D", "E"})
        Open(Rect(10, 10, 200, 100), t);
    // Opened last, so it is on top at index 5 and the five tiled windows keep indexes 0 to 4.
    LogWindow* fixed = Open(Rect(50, 50, 250, 150), "Fixed");
    fixed->Options &= ~View::Tileable;
    Desk->Tile();
    // The columns are 314 and 315 wide with a gap of 3. The right one holds three windows of (432
    // - 2 * 3) / 3 = 142 rows. Windows fill the left column first, from the bottom of the stack.
    const std::vector<Rect> expected{Rect(4, 23, 318, 237), Rect(4, 240, 318, 455), Rect(321, 23, 636, 165),
                                     Rect(321, 168, 636, 310), Rect(321, 313, 636, 455)};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Desk->Windows[i]->Bounds, expected[i]) << i;
    EXPECT_EQ(fixed->Bounds, Rect(51, 71, 251, 171)) << "not tileable: left in place";
    EXPECT_TRUE(fixed->HasState(View::Shown));
}

TEST_F(DesktopTest, RemovingAWindowGivesItBackAndReselectsTheTop)
{
    PaintPattern();
    const std::vector<uint8_t> pattern = ScreenPixels();
    LogWindow* a = Open(Rect(10, 10, 200, 150), "A");
    LogWindow* b = Open(Rect(100, 100, 300, 250), "B");
    // The window comes back alive, hidden and without an owner, so b stays valid until removed is
    // reset.
    std::unique_ptr<Window> removed = Desk->RemoveWindowByTitle("B");
    EXPECT_EQ(removed.get(), b);
    EXPECT_EQ(b->Owner, nullptr);
    EXPECT_FALSE(b->HasState(View::Shown));
    removed.reset();
    EXPECT_EQ(Desk->TopWindow(), a);
    EXPECT_TRUE(a->IsSelected());
    EXPECT_EQ(Desk->RemoveWindowByTitle("B"), nullptr);
    EXPECT_FALSE(Desk->CloseWindowByTitle("B"));
    std::unique_ptr<Window> taken = Desk->TakeTop();
    EXPECT_EQ(taken.get(), a);
    EXPECT_EQ(taken->Owner, nullptr);
    EXPECT_FALSE(taken->IsSelected());
    // This is compared while taken still holds the window: handing it over restores the screen,
    // not its destruction.
    EXPECT_EQ(ScreenPixels(), pattern);
    taken.reset();
    EXPECT_EQ(Desk->TakeTop(), nullptr);
}

TEST_F(DesktopTest, RestackingInAnyOrderPutsBackEveryPixel)
{
    PaintPattern();
    const std::vector<uint8_t> pattern = ScreenPixels();
    // The seed is fixed, so a failure can be repeated with the same library. The distribution's
    // mapping may differ between standard libraries, and the window positions with it.
    std::mt19937 random(52);
    std::uniform_int_distribution<int> coordinate(0, 400);
    for (int i = 0; i < 8; ++i) {
        const int x = coordinate(random), y = coordinate(random) / 2;
        Open(Rect(x, y, x + 150 + coordinate(random) / 4, y + 60 + coordinate(random) / 4), std::to_string(i));
    }
    for (int step = 0; step < 30; ++step) {
        // The remainder is well defined because the stack never gets empty here: a window is
        // closed only while more than three are open.
        const int index = static_cast<int>(random() % Desk->WindowCount());
        switch (random() % 4) {
        case 0: Desk->BringToFront(index); break;
        case 1: Desk->NextWindow(); break;
        case 2:
            if (Desk->WindowCount() > 3)
                Desk->CloseWindowByTitle(Desk->Windows[index]->Title);
            break;
        default:
            // Cascading is possible only at steps 3, 13 and 23, so that most steps work on an
            // irregular stack.
            if (step % 10 == 3)
                Desk->Cascade();
            break;
        }
        ASSERT_TRUE(OnlyTopSelected()) << step;
    }
    Desk->CloseAll();
    EXPECT_EQ(ScreenPixels(), pattern);
}

namespace {
// A window run modally that notes what the desktop looks like while it runs.
class ModalWindow : public LogWindow {
public:
    using LogWindow::LogWindow;
    // Window handles the event first, so Enter counts only if it was left uncleared. TheDesk must
    // be set before the run, and a window must be open below, because its selection mark is read
    // through TopWindow().
    void HandleEvent(Event& event) override
    {
        Window::HandleEvent(event);
        if (event.IsKey(KbEnter)) {
            DepthDuringRun = TheDesk->ModalDepth;
            TopSelectedDuringRun = TheDesk->TopWindow()->IsSelected();
            ColoursDuringRun = Colours;
            EndModal(CmOK);
        }
    }
    Desktop* TheDesk = nullptr;
    // The starting values differ from what the tests expect, so a run that never reached the Enter
    // branch fails instead of passing by chance.
    int DepthDuringRun = -1;
    bool TopSelectedDuringRun = true;
    const ColourTable* ColoursDuringRun = nullptr;
};
} // namespace

TEST_F(DesktopTest, ModalRunsDeselectTheTopWindowAndRestoreItAfter)
{
    PaintPattern();
    Open(Rect(10, 10, 300, 200), "Below");
    const std::vector<uint8_t> withWindow = ScreenPixels();
    auto dialog = std::make_unique<ModalWindow>(Rect(0, 0, 200, 100), "Dialog", &Log);
    dialog->Options |= View::Centred;
    dialog->TheDesk = Desk;
    Log.clear();
    // The key is queued beforehand, because ExecView does not return until the window calls
    // EndModal.
    Root.Key(KbEnter);
    EXPECT_EQ(Desk->ExecView(dialog.get()), CmOK);
    EXPECT_EQ(dialog->DepthDuringRun, 1);
    EXPECT_FALSE(dialog->TopSelectedDuringRun);
    EXPECT_EQ(dialog->ColoursDuringRun, &DialogColours);
    EXPECT_EQ(dialog->Bounds.A(), (Point{1 + (637 - 200) / 2, 21 + (437 - 100) / 2}));
    // A modal window is hidden before its data is stored, whereas a window closed on the desktop
    // stores first. The window below gets its title mark back last.
    EXPECT_EQ(Log,
              (Strings{"title Below", "load Dialog", "show Dialog", "hide Dialog", "store 10 Dialog", "title Below"}));
    // ExecView only borrows the window; the test's unique_ptr owns it throughout.
    EXPECT_EQ(dialog->Owner, nullptr);
    EXPECT_EQ(Desk->ModalDepth, 0);
    EXPECT_TRUE(OnlyTopSelected());
    EXPECT_EQ(ScreenPixels(), withWindow) << "the dialog's background came back; the title is marked again";
    EXPECT_EQ(Desk->ExecView(nullptr), CmCancel);
}

TEST_F(DesktopTest, CoveredAreasHelpContextAndRedraw)
{
    LogWindow* a = Open(Rect(10, 10, 200, 150), "A");
    EXPECT_TRUE(Desk->IsAreaCovered(Rect(200, 170, 210, 180))) << "within 2 pixels of the bounds";
    // The area is in screen coordinates. A ends at (201, 171), so this one starts three pixels
    // past it on both axes.
    EXPECT_FALSE(Desk->IsAreaCovered(Rect(204, 174, 210, 180)));
    Desk->HelpCtx = 7;
    // The desktop's own context serves while the top window has none set; once A has one, A's is
    // returned.
    EXPECT_EQ(Desk->GetHelpCtx(), 7);
    a->HelpCtx = 20100;
    EXPECT_EQ(Desk->GetHelpCtx(), 20100);
    // Redraw paints every window again, bottom up, without new backgrounds.
    Gfx().ClearDevice();
    Desk->Redraw();
    EXPECT_EQ(Pixel(100, 100), a->GetColor(1));
    // The saved background survives the redraw. Saving it anew would have captured the cleared
    // screen.
    EXPECT_TRUE(a->HoldsBackground());
}

namespace {
// Runs a second modal window from inside its own run when 'n' is pressed.
class NestingWindow : public ModalWindow {
public:
    using ModalWindow::ModalWindow;
    // The inner run takes place inside this call, so the outer window handles nothing more until
    // the inner one ends. The return keeps 'n' from ModalWindow.
    void HandleEvent(Event& event) override
    {
        if (event.IsKey('n')) {
            // Held as a member so that the test can read what the inner window recorded after both
            // runs are over.
            Inner = std::make_unique<ModalWindow>(Rect(50, 50, 250, 150), "Inner", Log);
            Inner->TheDesk = TheDesk;
            InnerResult = TheDesk->ExecView(Inner.get());
            return;
        }
        ModalWindow::HandleEvent(event);
    }
    std::unique_ptr<ModalWindow> Inner;
    uint16_t InnerResult = 0;
};
} // namespace

TEST_F(DesktopTest, AModalRunInsideAnotherTakesTheOuterWindowsMarkForItsDuration)
{
    Open(Rect(10, 10, 300, 200), "Below");
    NestingWindow outer(Rect(20, 20, 320, 220), "Outer", &Log);
    outer.TheDesk = Desk;
    // All three keys wait in one queue, and whichever run is innermost takes the next one. The
    // first Enter therefore ends Inner, and the second reaches Outer.
    Root.Key('n');
    Root.Key(KbEnter); // ends Inner
    Root.Key(KbEnter); // ends Outer
    Log.clear();
    EXPECT_EQ(Desk->ExecView(&outer), CmOK);
    EXPECT_EQ(outer.InnerResult, CmOK);
    ASSERT_TRUE(outer.Inner);
    EXPECT_EQ(outer.Inner->DepthDuringRun, 2);
    // The outer window's title loses its mark before the inner one shows and gets it
    // back after; the window below is marked again only when both have ended.
    EXPECT_EQ(Log,
              (Strings{"title Below", "load Outer", "show Outer", "title Outer", "load Inner", "show Inner",
                       "hide Inner", "store 10 Inner", "title Outer", "hide Outer", "store 10 Outer", "title Below"}));
    EXPECT_TRUE(OnlyTopSelected());
    EXPECT_EQ(Desk->ModalDepth, 0);
}

} // namespace VEL52_UNIT
} // namespace
