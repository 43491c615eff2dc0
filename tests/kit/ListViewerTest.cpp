// List viewers: rows and blank rows, focus colours, the keys on short and long lists
// (partial repaints that end where a full paint would), mouse focus, and scrolling
// one row every 100 ms while the button is held below the list.
#include "tests/kit/MenusFixture.h"
#include "tests/support/Own.h"

#include "kit/ListViewer.h"

#include <memory>
#include <string>
#include <vector>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

std::unique_ptr<TextCollection> Numbered(int count)
{
    auto items = std::make_unique<TextCollection>();
    for (int i = 0; i < count; ++i)
        items->Add("Item " + std::to_string(i));
    return items;
}

// A list that notes the virtual time of every scroll it paints.
class ClockedList : public ListViewer {
public:
    ClockedList(const Rect& bounds, int rows, Clock& clock) : ListViewer(bounds, rows), Time(clock) {}
    void Draw() override
    {
        if (DrawMask == DmScroll)
            Scrolls.push_back({Time.NowMs(), TopItem});
        ListViewer::Draw();
    }
    struct Scroll {
        uint64_t at;
        int top;
    };
    std::vector<Scroll> Scrolls;
    Clock& Time;
};

// Counts its destruction.
class CountedItems : public Collection {
public:
    explicit CountedItems(int& destroyed) : Destroyed(destroyed) {}
    ~CountedItems() override { ++Destroyed; }
    int Count() const override { return 4; }
    int& Destroyed;
};

struct Place {
    int focused;
    int top;
    int row;
    friend bool operator==(const Place&, const Place&) = default;
};

std::ostream& operator<<(std::ostream& out, const Place& p)
{
    return out << "{focused " << p.focused << ", top " << p.top << ", row " << p.row << "}";
}

const char* KeyName(uint16_t key)
{
    switch (key) {
    case KbHome: return "Home";
    case KbEnd: return "End";
    case KbUp: return "Up";
    case KbDown: return "Down";
    case KbPgUp: return "PgUp";
    case KbPgDn: return "PgDn";
    default: return "?";
    }
}

class ListViewerTest : public MenusTest {
protected:
    ListViewer* Make(int items, int rows)
    {
        List = new ClockedList(Rect(100, 100, 260, 100 + ListViewer::RowHeight * rows), rows, Clock);
        List->SetList(Numbered(items));
        Root.Insert(Own(List)); // selectable: the root's current, Selected
        List->Show();
        List->DrawParts(View::DmAll);
        return List;
    }

    Place Where() const { return {List->Focused, List->TopItem, List->CursorRow}; }

    // Walks a table of keys through the root (so the owner repaints with the mask the
    // list left) and checks the place after each, and that the partial repaints give
    // the picture a full paint gives.
    void Walk(const std::vector<std::pair<uint16_t, Place>>& steps)
    {
        for (const auto& [key, expected] : steps) {
            Root.Key(key);
            Root.Run();
            EXPECT_EQ(Where(), expected) << KeyName(key);
            const auto partial = ScreenPixels();
            List->DrawParts(View::DmAll);
            EXPECT_EQ(ScreenPixels(), partial) << KeyName(key) << ": the repaint missed a row";
        }
    }

    Rect Row(int r) const { return List->RowRect(r); }

    ClockedList* List = nullptr; // owned by the root
};

} // namespace

TEST_F(ListViewerTest, ThreeItemsInFiveRowsLeaveTwoBlankRowsThatTheMouseCannotFocus)
{
    Make(3, 5);
    const ColourTable& c = ListViewerColours;
    EXPECT_EQ(Pixel(Row(0).AX, Row(0).AY), c[11]) << "the focused row of a selected list";
    EXPECT_GT(CountColour(Row(1), c[2]), 20) << "item 1 has its text";
    for (int r : {3, 4})
        EXPECT_EQ(CountColour(Row(r), c[1]), (Row(r).Width() + 1) * (Row(r).Height() + 1)) << "row " << r;

    Root.Click(150, Row(4).AY + 5);
    Root.Run();
    EXPECT_EQ(Where(), (Place{0, 0, 0}));
    Root.Click(150, Row(2).AY + 5);
    Root.Run();
    EXPECT_EQ(Where(), (Place{2, 0, 2}));
    EXPECT_EQ(List->PrevFocused, 0);
    EXPECT_EQ(Pixel(Row(2).AX, Row(2).AY), c[11]);
    EXPECT_EQ(Pixel(Row(0).AX, Row(0).AY), c[1]);
}

TEST_F(ListViewerTest, TheFocusedRowShowsWhetherTheListIsSelected)
{
    Make(3, 5);
    List->SetState(View::Selected, false); // repaints the selection-dependent parts
    const ColourTable& c = ListViewerColours;
    EXPECT_EQ(Pixel(Row(0).AX, Row(0).AY), c[13]);
    EXPECT_GT(CountColour(Row(0), c[14]), 20);
    EXPECT_EQ(Pixel(List->Bounds.AX + 2, 120), c[1]) << "no selection brackets";
    List->SetState(View::Selected, true);
    EXPECT_EQ(Pixel(Row(0).AX, Row(0).AY), c[11]);
    EXPECT_EQ(Pixel(List->Bounds.AX + 2, 120), c[2]) << "selection brackets";
}

TEST_F(ListViewerTest, KeysMoveTheFocusAndPageThroughAShortList)
{
    Make(20, 5);
    Walk({
        {KbDown, {1, 0, 1}},
        {KbDown, {2, 0, 2}},
        {KbPgDn, {4, 0, 4}}, // down to the last visible row
        {KbPgDn, {8, 4, 4}}, // from the last row: a page of Rows - 1
        {KbDown, {9, 5, 4}},
        {KbUp, {8, 5, 3}},
        {KbPgUp, {5, 5, 0}},  // up to the first visible row
        {KbPgUp, {1, 1, 0}},  // from the first row: back by Rows - 1
        {KbPgUp, {0, 0, 0}},  // not below the first item
        {KbEnd, {19, 19, 0}}, // the last item becomes the first row
        {KbPgUp, {15, 15, 0}},
        {KbPgDn, {19, 15, 4}},
        {KbDown, {19, 15, 4}}, // nothing below the last item
        {KbHome, {0, 0, 0}},
        {KbUp, {0, 0, 0}},
    });
}

TEST_F(ListViewerTest, AThousandItemListScrollsToItsEndAndBack)
{
    Make(1000, 7);
    Walk({
        {KbEnd, {999, 999, 0}},
        {KbPgUp, {993, 993, 0}},
        {KbPgDn, {999, 993, 6}},
        {KbUp, {998, 993, 5}},
        {KbHome, {0, 0, 0}},
        {KbPgDn, {6, 0, 6}},
        {KbPgDn, {12, 6, 6}},
        {KbDown, {13, 7, 6}},
        {KbEnd, {999, 999, 0}},
        {KbUp, {998, 998, 0}},
        {KbDown, {999, 998, 1}},
    });
    std::string text;
    List->GetText(text, List->TopItem + 1, 50);
    EXPECT_EQ(text, "Item 999");
}

TEST_F(ListViewerTest, UnmovedKeysAreLeftForOthersAndOptionOneWantsTheSelection)
{
    Make(3, 5);
    Event up = Event::ForKey(KbUp);
    List->HandleEvent(up);
    EXPECT_EQ(up.What, EvKeyDown) << "nothing moved: the key goes on";

    List->ListOptions = ListViewer::KeysWhenSelected;
    List->SetState(View::Selected, false);
    Event down = Event::ForKey(KbDown);
    List->HandleEvent(down);
    EXPECT_EQ(down.What, EvKeyDown);
    EXPECT_EQ(List->Focused, 0);
    List->SetState(View::Selected, true);
    List->HandleEvent(down);
    EXPECT_EQ(down.What, EvNothing);
    EXPECT_EQ(List->Focused, 1);
}

TEST_F(ListViewerTest, HoldingTheButtonBelowTheListScrollsOneItemEvery100MsToTheLastItem)
{
    Make(10, 5);
    const int x = 150;
    const int below = List->Bounds.BY + 10;
    Root.Press(x, Row(0).AY + 4);
    Root.MoveMouse(x, below);
    // Small moves until the held button repeats by itself (half a second after the press).
    for (int i = 1; i <= 4; ++i)
        Root.MoveMouse(x, below + i);
    Root.Release(x, below + 4);
    const uint64_t start = Clock.NowMs();
    Root.Run();

    ASSERT_EQ(List->Scrolls.size(), 9u);
    for (size_t i = 0; i < List->Scrolls.size(); ++i) {
        EXPECT_EQ(List->Scrolls[i].at, start + 100 * i) << i;
        EXPECT_EQ(List->Scrolls[i].top, static_cast<int>(i) + 1) << i;
    }
    EXPECT_EQ(List->Focused, 9) << "the last item";
    EXPECT_EQ(List->CursorRow, 0);
}

TEST_F(ListViewerTest, HoldingTheButtonAboveTheListScrollsBackWhileItemsAreHidden)
{
    Make(10, 5);
    Root.Key(KbEnd); // item 9 in the first row
    Root.Run();
    Root.Press(150, Row(0).AY + 4);
    Root.MoveMouse(150, List->Bounds.AY - 5);
    Root.Step([&] { Clock.Advance(500); }); // the button repeats
    Root.Release(150, List->Bounds.AY - 5);
    Root.Run();
    EXPECT_EQ(List->TopItem, 0);
    EXPECT_EQ(List->Focused, 0);
}

TEST_F(ListViewerTest, RowTextIsCutToTheRowAndSetListReplacesTheItems)
{
    Make(3, 5);
    auto longItems = std::make_unique<TextCollection>();
    longItems->Add(std::string(60, 'M'));
    List->SetList(std::move(longItems));
    List->DrawParts(View::DmAll);
    EXPECT_EQ(List->MaxTextLength(), (160 - 15) / 8);
    const Rect right(List->Bounds.BX - 7, 100, List->Bounds.BX, 115);
    EXPECT_EQ(CountColour(right, ListViewerColours[12]), 0) << "no text right of the row";
    EXPECT_GT(CountColour(List->RowRect(0), ListViewerColours[12]), 100) << "the row has its text";

    int destroyed = 0;
    List->Focused = 2;
    List->SetList(std::make_unique<CountedItems>(destroyed));
    EXPECT_EQ(List->ItemCount(), 4);
    EXPECT_EQ(List->Focused, 0) << "a new list starts at its first item";
    List->SetList(nullptr);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(List->ItemCount(), 0);
    Event end = Event::ForKey(KbEnd);
    List->HandleEvent(end);
    EXPECT_EQ(end.What, EvKeyDown) << "an empty list has nowhere to go";
}

} // namespace VEL52_UNIT
} // namespace
