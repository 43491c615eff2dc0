// Menus: the item table and hot letters, command enabling across the tree, keyboard
// and mouse in menu mode, placement inside the screen with the saved pixels under
// the boxes, and pop-up boxes.
#include "tests/kit/MenusFixture.h"
#include "tests/support/Own.h"

#include <memory>
#include <string>
#include <vector>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// A box that reports its destruction.
class CountedBox : public MenuBox {
public:
    // The counter is held by reference, so it must outlive the box. The test below declares it
    // before it creates the box.
    CountedBox(int& destroyed) : MenuBox(Rect(0, 0, 0, 0)), Destroyed(destroyed) {}
    ~CountedBox() override { ++Destroyed; }
    int& Destroyed;
};

// One snapshot of the menu levels, so that a single comparison checks them together. The tests
// fill it by position, so the order of the fields matters: bar, File, Open, then whether File has
// the focus.
struct MenuState {
    bool barActive;
    bool fileOpen;
    bool openOpen;
    bool fileFocus;
    friend bool operator==(const MenuState&, const MenuState&) = default;
};

// Lets a failed comparison print the flags by name instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const MenuState& s)
{
    return out << "{bar " << s.barActive << ", file " << s.fileOpen << ", open " << s.openOpen << ", file focus "
               << s.fileFocus << "}";
}

} // namespace

// ---------------------------------------------------------------------------------------
// The item table

TEST_F(MenusTest, NextAndPrevItemWrapAroundTheTable)
{
    MenuBox box(Rect(0, 0, 0, 0));
    for (const char* caption : {"~A~", "~B~", "~C~"})
        box.AddItem(caption, 1, nullptr);
    // Starts on the last of three items: next wraps 2 to 0, previous wraps 0 back to 2, and one
    // more step gives 1, the ordinary case without a wrap.
    box.Current = 2;
    box.NextItem();
    EXPECT_EQ(box.Current, 0);
    box.PrevItem();
    EXPECT_EQ(box.Current, 2);
    box.PrevItem();
    EXPECT_EQ(box.Current, 1);
}

TEST_F(MenusTest, AddItemStripsTildesCutsLongCaptionsAndStopsAtTwentyFiveItems)
{
    MenuBox box(Rect(10, 10, 20, 20));
    // Hot counts from 1 in the caption without its tildes: the x of "Exit " is the second
    // character, so 2. Zero is left to mean that there is no hot letter, as the next caption
    // shows. The trailing blank stays in the name.
    ASSERT_TRUE(box.AddItem("E~x~it ", CmQuit, nullptr));
    EXPECT_EQ(box.Items[0].Name, "Exit ");
    EXPECT_EQ(box.Items[0].Hot, 2);
    EXPECT_FALSE(box.Items[0].Disabled);

    // 100 characters are cut to 79, and a caption without tildes gets no hot letter.
    ASSERT_TRUE(box.AddItem(std::string(100, 'w'), 7, nullptr));
    EXPECT_EQ(box.Items[1].Name.size(), 79u);
    EXPECT_EQ(box.Items[1].Hot, 0);

    // Two items are in already; this fills the remaining places, and each of these calls must
    // still succeed.
    while (box.Count < MenuView::MaxItems)
        ASSERT_TRUE(box.AddItem("~i~tem", 9, nullptr));
    // The refused box is handed over as a temporary unique_ptr, so whoever holds it at the end of
    // that statement must have destroyed it by then. A count of 0 would mean a leak, 2 a double
    // delete.
    int destroyed = 0;
    EXPECT_FALSE(box.AddItem("~o~ne too many", 9, std::make_unique<CountedBox>(destroyed)));
    EXPECT_EQ(box.Count, MenuView::MaxItems);
    EXPECT_EQ(destroyed, 1) << "a refused item's pull-down is not leaked";
    // A separator takes a place in the same table, so a full table refuses it too.
    EXPECT_FALSE(box.AddSeparator());
}

TEST_F(MenusTest, BoxWidensToItsCaptionsAndGrowsWithEveryItemAndSeparator)
{
    // Constructed bounds grow by 1 pixel on every side.
    MenuBox box(Rect(100, 50, 120, 60));
    EXPECT_EQ(box.Bounds, Rect(99, 49, 121, 61));
    // The width is 8 pixels for each character plus 5, here 10 * 8 + 5 = 85. The height is 16 for
    // each entry plus 2, so 18 for one entry and 50 for the three below. The top left corner stays
    // where the constructor put it.
    box.AddItem("~O~pen      ", 0, nullptr); // 10 characters: 85 pixels
    EXPECT_EQ(box.Bounds, Rect(99, 49, 99 + 85, 49 + 18));
    box.AddItem("~S~ave", 0, nullptr); // narrower: no change of width
    box.AddSeparator();
    EXPECT_EQ(box.Bounds, Rect(99, 49, 99 + 85, 49 + 16 * 3 + 2));
    // With the option cleared, the 26 characters of the next caption, which would need 26 * 8 + 5
    // = 213 pixels, must not widen the box.
    box.BoxOptions = 0;
    box.AddItem("A very long caption indeed", 0, nullptr);
    EXPECT_EQ(box.Bounds.Width(), 85) << "without option 0x01 the box keeps its width";
}

TEST_F(MenusTest, ItemRectanglesFollowTheBarAndBoxGeometry)
{
    BuildAppMenus();
    Rect r;
    // The rectangle reaches 1 pixel left of the text and 3 pixels right of it: the text covers 4
    // to 52, the item 3 to 55.
    Bar->ItemRect(0, r); // " File ": 6 characters from x = 4
    EXPECT_EQ(r, Rect(3, 3, 55, 19));
    // Seven characters from 58 end at 114, which gives 57 to 117 by the same margins. The gap of 6
    // between texts leaves 2 pixels between neighbouring items.
    Bar->ItemRect(1, r); // " Buffer" starts at 4 + 48 + 6
    EXPECT_EQ(r, Rect(57, 3, 117, 19));
    // An index of -1 must give an empty rectangle, so that no point can be taken for an item.
    Bar->ItemRect(-1, r);
    EXPECT_TRUE(r.IsEmpty());
    // Row i of a box runs from 16 * i + 2 to 16 * (i + 1) below its top edge, for row 3 from 50 to
    // 64, and 1 pixel in from both sides.
    FileBox->ItemRect(3, r);
    EXPECT_EQ(r,
              Rect(FileBox->Bounds.AX + 1, FileBox->Bounds.AY + 50, FileBox->Bounds.BX - 1, FileBox->Bounds.AY + 64));
}

TEST_F(MenusTest, HotKeysMatchByLetterEvenWhenDisabledButByAltCodeOnlyWhenEnabled)
{
    MenuBox box(Rect(0, 0, 0, 0));
    box.AddItem("~C~ut", 1, nullptr);
    box.AddItem("~P~aste", 2, nullptr);
    box.AddItem("~C~opy", 3, nullptr);
    box.AddItem("No letter", 4, nullptr);
    // Cut and Copy share the letter C and the first of them is disabled. That is what tells the
    // two ways of matching apart: the plain letter finds item 0, the Alt code passes over it and
    // finds item 2.
    box.Items[0].Disabled = true;

    struct Case {
        uint16_t key;
        bool found;
        int index;
        bool byAlt;
    };
    const Case cases[] = {
        {'c', true, 0, false},                                         // plain letter, upper-cased, disabled or not
        {'C', true, 0, false},           {AltKey('C'), true, 2, true}, // Alt code skips the disabled item
        {'p', true, 1, false},           {AltKey('P'), true, 1, true},
        {'n', false, -1, false}, // an item without a hot letter never matches
        {AltKey('Z'), false, -1, false}, {KbDown, false, -1, false},
    };
    for (const Case& c : cases) {
        bool byAlt = false;
        int index = -1;
        const bool found = box.FindHotKey(Event::ForKey(c.key), byAlt, index);
        EXPECT_EQ(found, c.found) << std::hex << c.key;
        // Without a match the two results carry no meaning for the caller, so they are compared
        // just for the keys that find an item.
        if (found) {
            EXPECT_EQ(index, c.index) << std::hex << c.key;
            EXPECT_EQ(byAlt, c.byAlt) << std::hex << c.key;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Command enabling across the tree

TEST_F(MenusTest, DisableCommandReachesEverySubmenuButNeverAnItemThatOpensOne)
{
    // The tree is altered so that one command sits in two different menus, and another both on an
    // item that opens a box and on a plain item inside that box.
    BuildAppMenus();
    ProcessorBox->AddItem("~I~nformation", CmInformation, nullptr); // the same command twice
    FileBox->Items[0].Command = CmOpenBinary;                       // an item that opens a box, with a command

    Bar->DisableCommand(CmInformation);
    Bar->DisableCommand(CmOpenBinary);
    EXPECT_TRUE(FileBox->Items[3].Disabled);
    EXPECT_TRUE(ProcessorBox->Items[2].Disabled);
    EXPECT_TRUE(OpenBox->Items[0].Disabled) << "two levels down";
    EXPECT_FALSE(FileBox->Items[0].Disabled) << "the item opening Open stays enabled";
    // DOS shell has a command of its own and was not named, so it must be untouched.
    EXPECT_FALSE(FileBox->Items[4].Disabled);

    // Enabling has to reach the same items at the same depths as disabling did.
    Bar->EnableCommand(CmInformation);
    Bar->EnableCommand(CmOpenBinary);
    EXPECT_FALSE(FileBox->Items[3].Disabled);
    EXPECT_FALSE(ProcessorBox->Items[2].Disabled);
    EXPECT_FALSE(OpenBox->Items[0].Disabled);

    // Zero is also what the fixture gives to entries that just open a box, so it is an easy value
    // to pass by accident. The separator at index 2 must stay disabled even then.
    Bar->EnableCommand(0);
    EXPECT_TRUE(FileBox->Items[2].Disabled) << "a separator never becomes choosable";
}

TEST_F(MenusTest, SelectItemPostsOnlyForEnabledItemsAndEndsTheMenusOnSeparators)
{
    BuildAppMenus();
    FileBox->Items[4].Disabled = true;
    struct Case {
        int current;
        uint16_t what;
        uint16_t command;
        size_t posted;
    };
    const Case cases[] = {
        {3, EvCommand, CmMenuDone, 1}, // Information: done, and its command posted
        {4, EvNothing, 0, 0},          // disabled DOS shell: nothing
        {2, EvCommand, CmMenuDone, 0}, // separator: the menus close, no command
    };
    // SelectItem rewrites the event it is given: the Enter key goes in and comes out as a command
    // for the menus, or as nothing. The chosen item's own command travels separately, through the
    // root's posted events. Both are checked, because closing the menus and running the command
    // are two different effects.
    for (const Case& c : cases) {
        // Emptied for each round, so that the count below belongs to this case alone.
        Root.Posted.clear();
        Root.Pending = Event{};
        FileBox->Current = c.current;
        Event event = Event::ForKey(KbEnter);
        FileBox->SelectItem(event, FileBox->Items[c.current].Command);
        EXPECT_EQ(event.What, c.what) << c.current;
        // The command field has a meaning just when the event is a command, so it is not looked at
        // for the disabled item.
        if (c.what == EvCommand) {
            EXPECT_EQ(event.Command, c.command) << c.current;
        }
        EXPECT_EQ(event.Info, nullptr) << "menus are never repainted by their owner";
        ASSERT_EQ(Root.Posted.size(), c.posted) << c.current;
        if (c.posted) {
            EXPECT_EQ(Root.Posted[0].Command, FileBox->Items[c.current].Command);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Keyboard

TEST_F(MenusTest, DownAndUpWrapAndSkipSeparatorsButStopOnDisabledItems)
{
    BuildAppMenus();
    const auto before = ScreenPixels();
    // Information stays in the path of the arrow keys although it is disabled; index 3 must
    // therefore appear in the list below, while the separator at 2 must not.
    Bar->DisableCommand(CmInformation);
    std::vector<int> seen;
    const auto note = [&] { seen.push_back(FileBox->Current); };
    Root.Post(Event::ForCommand(CmMenu));
    Root.Key(KbEnter); // File opens on its first item
    // Nothing runs yet: keys and notes are queued in turn, so each note sees the highlight that
    // the key before it left. The highlight starts at 0. Five times Down gives 1, 3, 4, 5, 0, four
    // times Up gives 5, 4, 3, 1, and Home, End and PgUp give 0, 5, 0.
    for (uint16_t key : {KbDown, KbDown, KbDown, KbDown, KbDown, KbUp, KbUp, KbUp, KbUp, KbHome, KbEnd, KbPgUp}) {
        Root.Key(key);
        Record(note);
    }
    // When the script runs out in menu mode, the loop closes the bar and its boxes itself. This is
    // why the menus are closed below although no key closed them.
    RunApp();
    // Open, Save, (separator), Information (disabled), DOS shell, Exit, wrap ...
    EXPECT_EQ(seen, (std::vector<int>{1, 3, 4, 5, 0, 5, 4, 3, 1, 0, 5, 0}));
    EXPECT_FALSE(Bar->Active);
    EXPECT_EQ(ScreenPixels(), before) << "closing the menus gives the screen back";
}

TEST_F(MenusTest, EscClosesANestedBoxAloneAndAFirstLevelBoxTogetherWithMenuMode)
{
    BuildAppMenus();
    const auto before = ScreenPixels();
    std::vector<MenuState> states;
    std::vector<uint8_t> withFile;
    const auto note = [&] { states.push_back({Bar->Active, FileBox->Active, OpenBox->Active, FileBox->HasFocus}); };
    Root.Post(Event::ForCommand(CmMenu));
    Root.Key(KbEnter); // File
    // Taken with File open and Open not yet shown, so that the screen after the first Esc can be
    // compared with it.
    Record([&] { withFile = ScreenPixels(); });
    Root.Key(KbEnter); // File > Open
    Record(note);
    Root.Key(KbEsc);
    Record(note);
    Record([&] { EXPECT_EQ(ScreenPixels(), withFile) << "only the Open box went"; });
    Root.Key(KbEsc);
    Record(note);
    RunApp();
    ASSERT_EQ(states.size(), 3u);
    // The focus moves with the innermost box: Open has it first, File gets it back after one Esc,
    // and after the second no level is active.
    EXPECT_EQ(states[0], (MenuState{true, true, true, false}));
    EXPECT_EQ(states[1], (MenuState{true, true, false, true}));
    EXPECT_EQ(states[2], (MenuState{false, false, false, false}));
    // Both Esc keys were handled within one stay in menu mode; closing the nested box must not
    // leave the mode and enter it again.
    EXPECT_EQ(MenuModes, 1);
    EXPECT_EQ(ScreenPixels(), before);
    // The list holds the CmMenu that started the session, since the script posted it the same way.
    // Esc adds nothing to it.
    EXPECT_EQ(PostedCommands(), (std::vector<uint16_t>{CmMenu}));
}

TEST_F(MenusTest, EnterOnANestedItemPostsItsCommandAndClosesEveryLevel)
{
    BuildAppMenus();
    const auto before = ScreenPixels();
    Root.Post(Event::ForCommand(CmMenu));
    Root.Key(KbEnter); // File
    Root.Key(KbEnter); // Open
    Root.Key(KbDown);  // Hexadecimal
    Root.Key(KbEnter);
    RunApp();
    // One Enter on the second level must both post the command and take down Open, File and the
    // bar.
    EXPECT_EQ(PostedCommands(), (std::vector<uint16_t>{CmMenu, CmOpenHex}));
    EXPECT_FALSE(Bar->Active);
    EXPECT_FALSE(FileBox->Active);
    EXPECT_FALSE(OpenBox->Active);
    EXPECT_EQ(ScreenPixels(), before);
}

TEST_F(MenusTest, PlainHotLetterPicksADisabledItemWhoseChoiceDoesNothing)
{
    BuildAppMenus();
    Bar->DisableCommand(CmInformation);
    bool stillOpen = false;
    int current = -1;
    Root.Post(Event::ForCommand(CmMenu));
    Root.Key(KbEnter); // File
    Root.Key('i');     // Information, disabled: highlighted, chosen, nothing happens
    Record([&] {
        stillOpen = FileBox->Active && Bar->Active;
        current = FileBox->Current;
    });
    // Exit still answers its letter, which shows that the menu went on taking keys after the
    // choice that did nothing.
    Root.Key('x'); // Exit
    RunApp();
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(current, 3);
    EXPECT_EQ(PostedCommands(), (std::vector<uint16_t>{CmMenu, CmQuit}));
    EXPECT_FALSE(Bar->Active);
}

TEST_F(MenusTest, PlainHotLetterOfAnItemWithABoxOpensIt)
{
    BuildAppMenus();
    bool saveOpen = false;
    Root.Post(Event::ForCommand(CmMenu));
    Root.Key('F'); // the bar has the keys: File opens
    Root.Key('s'); // Save opens
    Record([&] { saveOpen = SaveBox->Active && SaveBox->HasFocus && !FileBox->HasFocus; });
    // Open and Save both have an entry with this letter, so CmSaveHex in the result also proves
    // that the key went to the Save box.
    Root.Key('h');
    RunApp();
    EXPECT_TRUE(saveOpen);
    EXPECT_EQ(PostedCommands(), (std::vector<uint16_t>{CmMenu, CmSaveHex}));
}

TEST_F(MenusTest, AltWithAHotLetterOpensTheBarItemFromIdleAndSwitchesItInMenuMode)
{
    BuildAppMenus();
    const auto before = ScreenPixels();
    bool bufferOpen = false;
    bool processorOpen = false;
    // No CmMenu is posted first: the key itself has to bring the idle bar into menu mode and open
    // the box.
    Root.Key(AltKey('B'));
    Record([&] { bufferOpen = Bar->Active && Bar->Current == 1 && BufferBox->Active && BufferBox->HasFocus; });
    Root.Key(AltKey('P'));
    // The old pull-down must be gone once the new one is open.
    Record([&] { processorOpen = ProcessorBox->Active && !BufferBox->Active; });
    Root.Key(KbEsc);
    RunApp();
    EXPECT_TRUE(bufferOpen);
    EXPECT_TRUE(processorOpen);
    EXPECT_FALSE(Bar->Active);
    EXPECT_EQ(ScreenPixels(), before);
}

TEST_F(MenusTest, AltCodeOfADisabledBarItemDoesNotEnterMenuMode)
{
    // A bar of its own, since the shared tree has no bar item with a command. It is stored in the
    // fixture's pointer because the loop looks there to decide whether menu mode has begun.
    auto* bar = new MenuBar(Rect(3, 3, 300, 19));
    bar->AddItem(" ~Q~uit ", CmQuit, nullptr);
    bar->Items[0].Disabled = true;
    Root.Insert(Own(bar));
    Bar = bar;
    Root.Key(AltKey('Q'));
    RunApp();
    EXPECT_EQ(MenuModes, 0);
    EXPECT_TRUE(PostedCommands().empty());
}

TEST_F(MenusTest, LeftAndRightMoveTheOpenPullDownAlongTheBarAndWrap)
{
    BuildAppMenus();
    struct Seen {
        int current;
        bool file;
        bool buffer;
        bool processor;
        bool operator==(const Seen&) const = default;
    };
    // With three items on the bar, Right goes 1, 2 and wraps to 0, and Left from 0 wraps to 2. As
    // long as a box was open before the key, the box of the new item opens in its place.
    std::vector<Seen> seen;
    const auto note = [&] { seen.push_back({Bar->Current, FileBox->Active, BufferBox->Active, ProcessorBox->Active}); };
    Root.Post(Event::ForCommand(CmMenu));
    Root.Key(KbRight); // the bar alone: the highlight moves, nothing opens
    Record(note);
    Root.Key(KbLeft);
    Root.Key(KbEnter); // File
    Root.Key(KbEnter); // File > Open: Right still moves the bar
    Root.Key(KbRight);
    Record(note);
    Root.Key(KbRight);
    Record(note);
    Root.Key(KbRight);
    Record(note);
    Root.Key(KbLeft);
    Record(note);
    RunApp();
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0], (Seen{1, false, false, false}));
    EXPECT_EQ(seen[1], (Seen{1, false, true, false}));
    EXPECT_EQ(seen[2], (Seen{2, false, false, true}));
    EXPECT_EQ(seen[3], (Seen{0, true, false, false}));
    EXPECT_EQ(seen[4], (Seen{2, false, false, true}));
    // Open was showing when Right moved away from File; it must have closed with its parent and
    // not come back when File opened again.
    EXPECT_FALSE(OpenBox->Active);
}

TEST_F(MenusTest, DownOnTheFocusedBarOpensTheCurrentPullDown)
{
    BuildAppMenus();
    bool open = false;
    Root.Post(Event::ForCommand(CmMenu));
    Root.Key(KbDown);
    Record([&] { open = FileBox->Active && FileBox->HasFocus; });
    RunApp();
    EXPECT_TRUE(open);
}

TEST_F(MenusTest, AltXEndsMenuModeAndCloseMenuBarClosesEveryLevel)
{
    BuildAppMenus();
    const auto before = ScreenPixels();
    Root.Post(Event::ForCommand(CmMenu));
    Root.Key(KbEnter);
    Root.Key(KbEnter);
    // The menu loop stops on this key before the bar sees it, so the bar and two boxes are still
    // open at that moment. Closing all of them is then the work of CloseMenuBar alone.
    Root.Key(KbAltX);
    RunApp();
    EXPECT_FALSE(Bar->Active);
    EXPECT_FALSE(FileBox->Active);
    EXPECT_FALSE(OpenBox->Active);
    EXPECT_EQ(ScreenPixels(), before);
}

// ---------------------------------------------------------------------------------------
// Mouse

TEST_F(MenusTest, DraggingFromTheBarIntoItsBoxAndReleasingOnAnItemChoosesIt)
{
    BuildAppMenus();
    const auto before = ScreenPixels();
    // Shared by two steps: the first fills it, the second releases at the same point. It can't be
    // worked out here, because the box gets its place when it opens.
    Rect info;
    Root.Press(20, 10);     // " File " opens under the pointer
    Root.MoveMouse(20, 40); // into the box: it takes the button over
    Root.Step([&] {
        FileBox->ItemRect(3, info);
        Events().InjectMouse(1, 20, info.AY + 5);
    });
    Root.Step([&] { Events().InjectMouse(0, 20, info.AY + 5); });
    RunApp();
    // No CmMenu in the list this time, as the mouse opened the menu.
    EXPECT_EQ(PostedCommands(), (std::vector<uint16_t>{CmInformation}));
    EXPECT_FALSE(Bar->Active);
    EXPECT_EQ(ScreenPixels(), before);
}

TEST_F(MenusTest, ClickOnABarItemOpensItsBoxAndAClickOutsideLeavesMenuMode)
{
    BuildAppMenus();
    const auto before = ScreenPixels();
    bool open = false;
    Root.Click(70, 10); // " Buffer"
    Record([&] { open = Bar->Active && Bar->Current == 1 && BufferBox->Active; });
    Root.Click(600, 300);
    RunApp();
    EXPECT_TRUE(open);
    EXPECT_FALSE(Bar->Active);
    EXPECT_FALSE(BufferBox->Active);
    EXPECT_TRUE(PostedCommands().empty());
    EXPECT_EQ(ScreenPixels(), before);
}

TEST_F(MenusTest, ReleaseOnADisabledItemDoesNothingAndOnASeparatorClosesTheMenus)
{
    BuildAppMenus();
    Bar->DisableCommand(CmDosShell);
    bool stillOpen = false;
    Root.Click(20, 10); // File
    // The release is put at the front of the script, so it comes before the note queued after this
    // step. It copies the rectangle, because the local one is gone when the release runs.
    Root.Step([&] {
        Rect r;
        FileBox->ItemRect(4, r); // DOS shell, disabled
        Events().InjectMouse(1, 30, r.AY + 4);
        Root.Script.push_front([=] { Events().InjectMouse(0, 30, r.AY + 4); });
    });
    Record([&] { stillOpen = FileBox->Active && FileBox->Current == 4; });
    // The menus are still open from the disabled item, so the same press and release now falls on
    // the separator and must close them without a command.
    Root.Step([&] {
        Rect r;
        FileBox->ItemRect(2, r); // the separator
        Events().InjectMouse(1, 30, r.AY + 7);
        Root.Script.push_front([=] { Events().InjectMouse(0, 30, r.AY + 7); });
    });
    RunApp();
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(Bar->Active);
    EXPECT_FALSE(FileBox->Active);
    EXPECT_TRUE(PostedCommands().empty());
}

TEST_F(MenusTest, DraggingFromABoxBackIntoTheBarHandsThePointerToTheBar)
{
    BuildAppMenus();
    bool bufferOpen = false;
    Root.Click(20, 10);     // File open
    Root.Press(20, 30);     // on Open, held
    Root.MoveMouse(70, 10); // up into the bar over " Buffer"
    Root.Release(70, 10);
    // The button went down in one box and came up on the bar; what counts is the item under the
    // pointer at the end, so Buffer is open and File is closed.
    Record([&] { bufferOpen = Bar->Active && Bar->Current == 1 && BufferBox->Active && !FileBox->Active; });
    RunApp();
    EXPECT_TRUE(bufferOpen);
    EXPECT_TRUE(PostedCommands().empty());
}

TEST_F(MenusTest, TrackingInANestedBoxHighlightsTheItemUnderThePointer)
{
    BuildAppMenus();
    int current = -1;
    Root.Post(Event::ForCommand(CmMenu));
    Root.Key(KbEnter);
    Root.Key(KbEnter); // File > Open
    Root.Step([&] {
        Rect r;
        OpenBox->ItemRect(1, r);
        Events().InjectMouse(1, r.AX + 10, r.AY + 3);
    });
    // Noted while the button is still down: the highlight follows the pointer before anything is
    // chosen.
    Record([&] { current = OpenBox->Current; });
    // Released where the pointer already is, which chooses the highlighted entry.
    Root.Step([&] { Events().InjectMouse(0, Events().MouseX(), Events().MouseY()); });
    RunApp();
    EXPECT_EQ(current, 1);
    EXPECT_EQ(PostedCommands(), (std::vector<uint16_t>{CmMenu, CmOpenHex}));
}

// ---------------------------------------------------------------------------------------
// Placement and saved pixels

TEST_F(MenusTest, BoxesArePushedInsideTheScreen)
{
    struct Case {
        const char* name;
        Rect bar;
        Rect expected; // the box's bounds once shown
    };
    // The box: 4 items, 93 pixels wide ("Information"), 66 high.
    const Case cases[] = {
        {"fits", Rect(10, 3, 300, 19), Rect(10, 21, 103, 87)},
        {"bottom", Rect(10, 440, 300, 456), Rect(10, 478 - 66, 103, 478)},
        {"right", Rect(580, 3, 638, 19), Rect(636 - 93, 21, 636, 87)},
        {"top", Rect(10, -60, 300, -44), Rect(10, 1, 103, 67)},
    };
    for (const Case& c : cases) {
        auto* bar = new MenuBar(c.bar);
        auto* box = new MenuBox(Rect(0, 0, 0, 0));
        for (const char* caption : {"~O~ne", "~T~wo", "~I~nformation", "~F~our"})
            box->AddItem(caption, 1, nullptr);
        // The bar owns the box from here on, so the plain pointer is good until the bar is deleted
        // at the end of the round.
        bar->AddItem(" ~M~enu ", 0, std::unique_ptr<MenuBox>(box));
        Root.Insert(Own(bar));
        const auto before = ScreenPixels();
        box->Show();
        EXPECT_EQ(box->Bounds, c.expected) << c.name;
        // Without this check a box that draws nothing would pass the comparison after Hide.
        EXPECT_NE(ScreenPixels(), before) << c.name;
        box->Hide();
        EXPECT_EQ(ScreenPixels(), before) << c.name << ": the pixels under the box come back";
        delete bar;
    }
}

TEST_F(MenusTest, ASubmenuOpensBesideItsItemAndItsPixelsComeBackFirst)
{
    BuildAppMenus();
    const auto before = ScreenPixels();
    FileBox->Show();
    const auto withFile = ScreenPixels();
    // Save is item 1 of File. No key has moved the highlight in this test, so it is set by hand
    // before the submenu opens.
    FileBox->Current = 1;
    SaveBox->Show();
    Rect item;
    FileBox->ItemRect(1, item);
    // The submenu starts 20 pixels in from its item and 3 below it, so it covers part of the File
    // box.
    EXPECT_EQ(SaveBox->Bounds.A(), (Point{item.AX + 20, item.BY + 3}));
    EXPECT_FALSE(FileBox->HasFocus);
    SaveBox->Hide();
    EXPECT_EQ(ScreenPixels(), withFile);
    EXPECT_TRUE(FileBox->HasFocus);
    SaveBox->Show();
    // The order matters because the boxes overlap: the pixels saved under Save include a piece of
    // File. If File went first, putting Save's pixels back afterwards would leave that piece on
    // the screen.
    FileBox->Hide(); // closes the open submenu first
    EXPECT_FALSE(SaveBox->Active);
    EXPECT_EQ(ScreenPixels(), before);
}

// ---------------------------------------------------------------------------------------
// Pop-up boxes

class PopUpTest : public MenusTest {
protected:
    // The drive menu of the file dialog: " A: ", " B: ", " C: " with their letters.
    std::unique_ptr<MenuBox> DriveMenu()
    {
        // The size given is just a start. Four characters need 4 * 8 + 5 = 37 pixels, more than
        // the 32 the constructor makes of 30, so the first item widens the box. Each item's
        // command is its letter, which lets the tests read the result directly.
        auto box = std::make_unique<MenuBox>(Rect(300, 200, 330, 210));
        for (char letter : {'A', 'B', 'C'})
            box->AddItem(std::string(" ~") + letter + "~: ", static_cast<uint16_t>(letter), nullptr);
        return box;
    }
};

TEST_F(PopUpTest, ExecuteReturnsTheChosenCommandOrCancelAndPostsNothing)
{
    struct Case {
        const char* name;
        // A function and not a list of keys, because some cases need the box itself, to find an
        // item's place or to disable one.
        std::function<void(MenuBox&)> script;
        uint16_t result;
    };
    const Case cases[] = {
        {"Enter on the highlighted item", [this](MenuBox&) { Root.Key(KbEnter); }, 'B'},
        {"Down, Enter",
         [this](MenuBox&) {
             Root.Key(KbDown);
             Root.Key(KbEnter);
         },
         'C'},
        {"hot letter", [this](MenuBox&) { Root.Key('a'); }, 'A'},
        {"Esc", [this](MenuBox&) { Root.Key(KbEsc); }, CmCancel},
        {"click outside", [this](MenuBox&) { Root.Click(100, 100); }, CmCancel},
        {"click on an item",
         [this](MenuBox& box) {
             Rect r;
             // The place can be asked for before the box runs, since a pop-up stays where it was
             // constructed; a pull-down is placed when it opens.
             box.ItemRect(2, r);
             Root.Click(r.AX + 5, r.AY + 5);
         },
         'C'},
        {"disabled item, then Esc",
         [this](MenuBox& box) {
             // Item 1 is the highlighted one, so Enter falls on it and must leave the box running.
             // The Esc after it is what ends the run, with CmCancel and not 'B'.
             box.Items[1].Disabled = true;
             Root.Key(KbEnter);
             Root.Key(KbEsc);
         },
         CmCancel},
    };
    for (const Case& c : cases) {
        auto box = DriveMenu();
        box->Current = 1; // the remembered drive is highlighted first
        Root.Posted.clear();
        const auto before = ScreenPixels();
        c.script(*box);
        // The choice comes back as the return value. It must not be posted as well, or the command
        // would be carried out a second time by the main loop.
        EXPECT_EQ(Root.ExecView(box.get()), c.result) << c.name;
        // After the run the box is detached from the root and still belongs to the unique_ptr
        // here.
        EXPECT_EQ(box->Owner, nullptr) << c.name;
        EXPECT_TRUE(PostedCommands().empty()) << c.name;
        EXPECT_EQ(ScreenPixels(), before) << c.name;
        // A run that ended on a press leaves its release behind: let it go.
        Root.Script.clear();
        Events().InjectMouse(0, 0, 0);
        // Empties the mouse queue, the record just injected included, so that the next case starts
        // with no button held and no old input.
        for (MouseRecord record; Events().GetMouse(record);) {
        }
    }
}

TEST_F(PopUpTest, AChoiceInAPopUpsSubmenuEndsThePopUpWithThatCommand)
{
    auto box = DriveMenu();
    auto* more = new MenuBox(Rect(0, 0, 0, 0));
    more->AddItem(" ~X~: ", 'X', nullptr);
    more->AddItem(" ~Y~: ", 'Y', nullptr);
    box->AddItem(" ~M~ore ", 0, std::unique_ptr<MenuBox>(more));
    const auto before = ScreenPixels();
    // The letter opens the submenu with X highlighted, Down goes to Y, and Enter must end both
    // levels. The outer box returns the inner box's command, though it has no such item itself.
    Root.Key('m');
    Root.Key(KbDown);
    Root.Key(KbEnter);
    EXPECT_EQ(Root.ExecView(box.get()), 'Y');
    EXPECT_TRUE(PostedCommands().empty());
    EXPECT_FALSE(more->Active);
    EXPECT_EQ(ScreenPixels(), before);
}

TEST_F(PopUpTest, APopUpWithoutAnEventSourceCancelsAtOnce)
{
    // The box is run directly and never put into the root, so it has no owner to take events from.
    // It must return CmCancel instead of waiting for input that can't come.
    auto box = DriveMenu();
    EXPECT_EQ(box->Execute(), CmCancel);
}

} // namespace VEL52_UNIT
} // namespace
