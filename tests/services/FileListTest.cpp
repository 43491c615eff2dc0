// The file list that the window list and the file dialog share: the names it shows,
// replacing its entries, and the focused entry.
#include "services/FileList.h"

#include <gtest/gtest.h>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// The tests use a FileList that is never put in a window: entries go in through SetEntries or
// SetList, and names, entries and focus are read straight back from the object. What is checked is
// how an index or a focus behaves when no entry stands behind it.
TEST(FileList, ShowsEachEntrysNameCutToTheRowAndNothingPastTheEnd)
{
    FileList list(Rect(0, 0, 100, 60), 3);
    list.SetEntries({{"PROG.HEX", 0x20}, {"..", 0x10}, {"a-rather-long-window-title", 0}});
    std::string text = "stale";
    list.GetText(text, 0, 79);
    EXPECT_EQ(text, "PROG.HEX");
    list.GetText(text, 2, 6);
    EXPECT_EQ(text, "a-rath");
    // Three entries end at index 2. The string still holds "a-rath" here, so the empty result
    // needs GetText to clear it.
    list.GetText(text, 3, 79);
    EXPECT_EQ(text, "");
    list.GetText(text, -1, 79);
    EXPECT_EQ(text, "");
    EXPECT_TRUE(FileList::IsDirectoryEntry(list.Entries()[1]));
    EXPECT_FALSE(FileList::IsDirectoryEntry(list.Entries()[0]));
    EXPECT_FALSE(FileList::IsDirectoryEntry(list.Entries()[2]));
}

TEST(FileList, NewEntriesStartAgainAtTheFirstOne)
{
    FileList list(Rect(0, 0, 100, 60), 3);
    list.SetEntries({{"a", 0}, {"b", 0}, {"c", 0}, {"d", 0}});
    // The fields agree with each other: top item 1 plus cursor row 2 is entry 3, "d".
    list.Focused = 3;
    list.TopItem = 1;
    list.CursorRow = 2;
    ASSERT_NE(list.FocusedEntry(), nullptr);
    EXPECT_EQ(list.FocusedEntry()->Name, "d");
    // With one entry left, a focus kept at 3 would point past the end.
    list.SetEntries({{"x", 0}});
    EXPECT_EQ(list.Focused, 0);
    EXPECT_EQ(list.TopItem, 0);
    EXPECT_EQ(list.CursorRow, 0);
    EXPECT_EQ(list.FocusedEntry()->Name, "x");
    list.SetEntries({});
    EXPECT_EQ(list.FocusedEntry(), nullptr);
    EXPECT_TRUE(list.Entries().empty());
}

TEST(FileList, ListOfOtherItemsShowsNoEntries)
{
    FileList list(Rect(0, 0, 100, 60), 3);
    auto texts = std::make_unique<TextCollection>();
    texts->Add("not a file entry");
    list.SetList(std::move(texts));
    EXPECT_TRUE(list.Entries().empty());
    EXPECT_EQ(list.FocusedEntry(), nullptr);
    std::string text = "stale";
    list.GetText(text, 0, 79);
    EXPECT_EQ(text, "");
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
