// The program's menu bar: its pull-downs with their texts and commands.
#include "tests/app/AppCommandFixture.h"

#include "app/AppMenus.h"
#include "app/Commands.h"
#include "kit/MenuBar.h"
#include "kit/MenuBox.h"

#include <memory>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// Walks the menu tree that BuildAppMenuBar() returns and compares it with tables of names and
// commands. ExpectItems() checks a single level, and Sub() steps from an entry to the box it
// opens, so deeper levels need calls of their own. An entry that opens a box is expected with
// command 0, as is the separator. The last test switches a command at the bar and looks for the
// effect two levels down.
struct Expected {
    std::string Name;
    uint16_t Command;
    bool SubMenu = false;
};

class Menus : public AppCommandTest {
protected:
    static void ExpectItems(const MenuView& menu, const std::vector<Expected>& items)
    {
        // Guards the indexing below. A failed ASSERT leaves only this helper, and the calling test
        // goes on.
        ASSERT_EQ(menu.Count, static_cast<int>(items.size()));
        for (size_t i = 0; i < items.size(); ++i) {
            const MenuItem& item = menu.Items[i];
            EXPECT_EQ(item.Name, items[i].Name) << i;
            EXPECT_EQ(item.Command, items[i].Command) << items[i].Name;
            EXPECT_EQ(item.SubMenu != nullptr, items[i].SubMenu) << items[i].Name;
            // A separator may be disabled; an entry with a text may not be in a freshly built
            // menu.
            EXPECT_FALSE(item.Disabled && !item.IsSeparator()) << items[i].Name;
        }
    }
    // The index must name an entry that opens a box, because the pointer is followed unchecked.
    static MenuBox& Sub(const MenuView& menu, int index) { return *menu.Items[index].SubMenu; }

    void SetUp() override
    {
        AppCommandTest::SetUp();
        bar = BuildAppMenuBar();
    }
    void TearDown() override
    {
        // Left to the fixture's destructor, the bar would be destroyed only after the base class
        // has torn down.
        bar.reset();
        AppCommandTest::TearDown();
    }

    std::unique_ptr<MenuBar> bar;
};

TEST_F(Menus, TheBarHoldsFourPullDownsAtItsPlace)
{
    EXPECT_EQ(bar->Bounds, Rect(3, 3, 470, 19));
    ExpectItems(*bar, {{" File ", 0, true}, {" Buffer", 0, true}, {" Processor ", 0, true}, {" Settings ", 0, true}});
    // Hot counts from 1: the leading space is character 1 and the F is 2.
    EXPECT_EQ(bar->Items[0].Hot, 2);
}

TEST_F(Menus, FileOpensTheOpenAndSaveMenusAboveItsCommands)
{
    MenuBox& file = Sub(*bar, 0);
    ExpectItems(file, {{"Open      ", 0, true},
                       {"Save   ", 0, true},
                       {std::string(1, MenuItem::SeparatorMark), 0},
                       {"Information", CmInformation},
                       {"DOS shell", CmDosShell},
                       {"Exit ", CmQuit}});
    EXPECT_TRUE(file.Items[2].IsSeparator());
    ExpectItems(Sub(file, 0), {{"Binary", CmOpenBinary}, {"Hexadecimal", CmOpenHex}});
    ExpectItems(Sub(file, 1), {{"Binary", CmSaveBinary}, {"Hexadecimal", CmSaveHex}});
    EXPECT_EQ(file.Items[5].Hot, 2) << "E~x~it";
}

TEST_F(Menus, BufferProcessorAndSettingsSendTheirCommands)
{
    ExpectItems(Sub(*bar, 1), {{"Fill    ", CmFillBuffer}, {"Show     ", CmShowBuffer}, {"Edit   ", CmEditBuffer}});
    ExpectItems(Sub(*bar, 2), {{"Type ", CmProcessorType}, {"Read & Write", CmReadWrite}});
    ExpectItems(Sub(*bar, 3), {{"Serial line", CmSerialLine}, {"Preferences", CmPreferences}});
}

TEST_F(Menus, TrailingSpacesWidenThePullDowns)
{
    // "~S~how     " is the widest Buffer entry: 9 characters, 8 pixels each, plus 5,
    // and the box's frame pixel on either side.
    EXPECT_GE(Sub(*bar, 1).Bounds.Width(), 8 * 9 + 5);
    // Here padding does not decide: "Open" with its six spaces has 10 characters, "Information"
    // 11, so the least width is 93 pixels.
    EXPECT_GE(Sub(*bar, 0).Bounds.Width(), 8 * 11 + 5); // "~I~nformation"
}

TEST_F(Menus, DisablingACommandReachesItsEntryInASubMenu)
{
    bar->DisableCommand(CmSaveHex);
    EXPECT_TRUE(Sub(Sub(*bar, 0), 1).Items[1].Disabled);
    // Items[1] of the File box is the Save entry, which opens the box holding the disabled
    // command.
    EXPECT_FALSE(Sub(*bar, 0).Items[1].Disabled) << "the entry opening the Save menu stays";
    bar->EnableCommand(CmSaveHex);
    EXPECT_FALSE(Sub(Sub(*bar, 0), 1).Items[1].Disabled);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
