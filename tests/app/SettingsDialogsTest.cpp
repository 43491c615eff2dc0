// The serial line, processor type and preferences dialogs: their controls and
// geometry, what they write into Config and VEL52.CFG, the port reopened at once, the
// processor list's scrolling rule and the new processor window, the mouse and the
// menu switch acting at once.
#include "tests/app/SettingsFixture.h"

#include "app/SettingsDialogs.h"
#include "kit/Button.h"
#include "kit/CheckBox.h"
#include "kit/Desktop.h"
#include "kit/RadioButtons.h"

namespace {

using SerialLineTest = SettingsTest;
using ProcessorTypeTest = SettingsTest;
using PreferencesTest = SettingsTest;

// --- the serial line ------------------------------------------------------------------

TEST_F(SerialLineTest, ShowsBothPortsWithTheConfiguredOneChosen)
{
    Config.ComPort = 2;
    AtTop<SerialLineDialog>([this](SerialLineDialog& dialog) {
        EXPECT_EQ(dialog.Title, "Serial line");
        EXPECT_EQ(dialog.Bounds.Width(), 202);
        EXPECT_EQ(dialog.Bounds.Height(), 100);
        EXPECT_EQ(dialog.Bounds.AX, (TheDesktop->Bounds.Width() - 202) / 2) << "centred";
        EXPECT_EQ(dialog.GetHelpCtx(), HcSerialLine);
        EXPECT_EQ(Relative(*dialog.PortButtons), Rect(40, 30, 160, 62));
        ASSERT_EQ(dialog.PortButtons->ItemCount(), 2);
        EXPECT_EQ(dialog.PortButtons->Items[0].Text, "COM 1");
        EXPECT_EQ(dialog.PortButtons->Items[1].Text, "COM 2");
        // The buttons count from 0 and the ports from 1, so COM2 is item 1.
        EXPECT_EQ(dialog.PortButtons->Sel, 1);
        EXPECT_EQ(dialog.Current, dialog.PortButtons) << "the arrows choose at once";
        std::vector<Button*> buttons = ChildrenOf<Button>(dialog);
        ASSERT_EQ(buttons.size(), 1u);
        EXPECT_EQ(buttons[0]->Caption, "<OK>");
        EXPECT_EQ(Relative(*buttons[0]), Rect(74, 77, 132, 93));
        Snapshot("serial-line");
    });
    Root.Key(KbEsc);
    SerialLineCommand();
}

TEST_F(SerialLineTest, ChangingThePortClosesTheOldOneAndOpensTheNewOneAtOnce)
{
    Config.ComPort = 2;
    ASSERT_TRUE(ProgramLink().Line.Open(2));
    // The opening done by the test itself is forgotten, so Opened afterwards lists just what the
    // command did.
    Opened.clear();
    ASSERT_EQ(Lines.size(), 1u);
    Root.Key(KbUp);
    Root.Key(KbEnter);
    SerialLineCommand();
    EXPECT_EQ(Config.ComPort, 1);
    EXPECT_FALSE(ProgramLink().Line.IsOpen(2));
    EXPECT_TRUE(ProgramLink().Line.IsOpen(1));
    EXPECT_EQ(Opened, std::vector<int>{1});
    // Lines keeps its entries after a port is closed: the first is the COM2 opened above, the last
    // the newly opened COM1.
    EXPECT_TRUE(Lines.front()->destroyed) << "COM2 is released";
    EXPECT_EQ(Lines.back()->settings.Baud, 19200u);
    EXPECT_EQ(StoredConfig().ComPort, 1);
}

TEST_F(SerialLineTest, TheSamePortIsOnlySaved)
{
    Config.ComPort = 1;
    ASSERT_TRUE(ProgramLink().Line.Open(1));
    Opened.clear();
    // No file may exist beforehand, or finding one after the command would not prove that it was
    // saved.
    ASSERT_FALSE(Exists(ConfigFileName));
    Root.Key(KbEnter);
    SerialLineCommand();
    EXPECT_TRUE(Opened.empty()) << "the port was not reopened";
    EXPECT_TRUE(ProgramLink().Line.IsOpen(1));
    ASSERT_TRUE(Exists(ConfigFileName)) << "the command saves the file";
    EXPECT_EQ(StoredConfig().ComPort, 1);
}

TEST_F(SerialLineTest, WithoutReopenThePortIsOnlyChosenAndSaved)
{
    // The first start asks for the port before any port is open.
    Config.ComPort = 2;
    SerialLineDialog dialog;
    dialog.Reopen = false;
    Root.Key(KbUp);
    Root.Key(KbEnter);
    // The dialog is run directly, without SerialLineCommand() around it, so the saving seen below
    // cannot come from the command.
    EXPECT_EQ(TheDesktop->ExecView(&dialog), CmOK);
    EXPECT_EQ(Config.ComPort, 1);
    EXPECT_TRUE(Opened.empty());
    EXPECT_FALSE(ProgramLink().Line.IsOpen(1));
    EXPECT_EQ(StoredConfig().ComPort, 1) << "the dialog saves a changed port itself";
}

TEST_F(SerialLineTest, EscChangesNothing)
{
    Config.ComPort = 2;
    ASSERT_TRUE(ProgramLink().Line.Open(2));
    Opened.clear();
    // The choice is moved before Esc, so the test covers a changed dialog that is given up and not
    // merely an untouched one.
    Root.Key(KbUp);
    Root.Key(KbEsc);
    SerialLineCommand();
    EXPECT_EQ(Config.ComPort, 2);
    EXPECT_TRUE(ProgramLink().Line.IsOpen(2));
    EXPECT_TRUE(Opened.empty());
    EXPECT_FALSE(Exists(ConfigFileName));
}

TEST_F(SerialLineTest, AHotLetterChoosesThePort)
{
    Config.ComPort = 1;
    Root.Key('2');
    Root.Key(KbEnter);
    SerialLineCommand();
    EXPECT_EQ(Config.ComPort, 2);
    // Changing from port 1 opens port 2 exactly once.
    EXPECT_EQ(Opened, std::vector<int>{2});
}

// --- the processor type -----------------------------------------------------------------

TEST_F(ProcessorTypeTest, ListsTheSixTypesWithTheirCodes)
{
    const std::vector<ProcessorEntry> entries = ProcessorEntries();
    ASSERT_EQ(entries.size(), 6u);
    // The order matters beyond the display: other tests reach an entry by counting Down keys from
    // the first one.
    const std::vector<std::string> names = {"AT89C51", "AT89C52", "AT89C1051", "AT89C2051", "AT89LV51", "AT89LV52"};
    const std::vector<int> codes = {0x51, 0x52, 0x11, 0x21, 0x61, 0x62};
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].TypeName, names[i]);
        EXPECT_EQ(entries[i].DeviceCode, codes[i]) << names[i];
        EXPECT_EQ(entries[i].ManufacturerCode, 0x1E) << names[i];
        // The link identifies the chip by the same codes.
        const ProcessorType* type = FindProcessorType(entries[i].ManufacturerCode, entries[i].DeviceCode);
        ASSERT_NE(type, nullptr) << names[i];
        EXPECT_EQ(type->Name, names[i]);
    }
}

TEST_F(ProcessorTypeTest, DialogLayout)
{
    // -1 stands for no processor chosen.
    ProgramLink().Chip.Device = -1;
    AtTop<ProcessorTypeDialog>([](ProcessorTypeDialog& dialog) {
        EXPECT_EQ(dialog.Title, "Processor type");
        EXPECT_EQ(dialog.Bounds.Width(), 191);
        EXPECT_EQ(dialog.Bounds.Height(), 144);
        EXPECT_EQ(dialog.GetHelpCtx(), HcProcessorType);
        EXPECT_EQ(Relative(*dialog.ProcessorList), Rect(20, 25, 170, 105));
        EXPECT_EQ(dialog.ProcessorList->Rows, 5);
        EXPECT_EQ(dialog.Current, dialog.ProcessorList);
        EXPECT_EQ(dialog.ProcessorList->Focused, 0) << "no processor: the first one";
        std::string text;
        dialog.ProcessorList->GetText(text, 3, 20);
        EXPECT_EQ(text, "AT89C2051");
        EXPECT_EQ(ChildrenOf<Button>(dialog).size(), 1u);
    });
    Root.Key(KbEsc);
    ProcessorTypeCommand();
}

// The selected processor is focused; one below the fifth row stands on the fourth.
TEST_F(ProcessorTypeTest, TheSelectedProcessorIsFocusedAndScrolledIntoView)
{
    // The focused item is topItem plus cursorRow, so the three numbers of a case must agree.
    struct Case {
        int device;
        int focused;
        int topItem;
        int cursorRow;
    };
    // Five rows are visible. Item 4 still fits without scrolling, while item 5 scrolls the list to
    // start at 2 and stands on row 3, since 2 + 3 = 5. A code that is not in the list, such as
    // 0x99, is treated like no processor.
    const Case cases[] = {
        {-1, 0, 0, 0}, {0x51, 0, 0, 0}, {0x52, 1, 0, 1}, {0x11, 2, 0, 2},
        {0x21, 3, 0, 3}, {0x61, 4, 0, 4}, {0x62, 5, 2, 3}, {0x99, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ProgramLink().Chip.Device = static_cast<int16_t>(c.device);
        // The position is worked out while the dialog is constructed, so it need not be run. The
        // device must therefore be set before this line.
        ProcessorTypeDialog dialog;
        EXPECT_EQ(dialog.ProcessorList->Focused, c.focused) << std::hex << c.device;
        EXPECT_EQ(dialog.ProcessorList->TopItem, c.topItem) << std::hex << c.device;
        EXPECT_EQ(dialog.ProcessorList->CursorRow, c.cursorRow) << std::hex << c.device;
    }
}

TEST_F(ProcessorTypeTest, AT89LV52ShowsItemsTwoToFiveWithItOnTheFourthRow)
{
    ProgramLink().Chip.Device = 0x62;
    AtTop<ProcessorTypeDialog>([this](ProcessorTypeDialog& dialog) {
        const ListViewer& list = *dialog.ProcessorList;
        // The focused row (the fourth) has the focused colours, the fifth is blank.
        const Rect fourth = list.RowRect(3);
        EXPECT_GT(CountColour(fourth.AX, fourth.AY, fourth.BX, fourth.BY, ListViewerColours[11]), 0);
        Snapshot("processor-type-lv52");
    });
    Root.Key(KbEsc);
    ProcessorTypeCommand();
}

TEST_F(ProcessorTypeTest, ChoosingATypeSelectsItShowsItAndSavesIt)
{
    ProgramLink().Chip.Device = 0x51;
    // The AT89C51 is entry 0, so three steps down lead to entry 3, the AT89C2051.
    Root.Key(KbDown);
    Root.Key(KbDown);
    Root.Key(KbDown);
    Root.Key(KbEnter);
    ProcessorTypeCommand();
    EXPECT_EQ(ProgramLink().Chip.Device, 0x21);
    EXPECT_EQ(ProgramLink().Chip.Manufacturer, 0x1E);
    EXPECT_EQ(App.CreatedFor, std::vector<std::string>{"AT89C2051"});
    ASSERT_NE(App.Processor, nullptr);
    // Index 0 is the bottom of the desktop, where the processor window has to stay below the
    // others.
    EXPECT_EQ(TheDesktop->IndexOfTitle("Selected processor :"), 0);
    EXPECT_EQ(TheDesktop->Windows[0], App.Processor);
    // The flash size follows from the chosen codes, so later operations use the new chip's limits.
    EXPECT_EQ(ProgramLink().Chip.FlashSize(), 2048);

    // The record is decoded from the file, so these checks cover what was saved and not just the
    // settings in memory.
    const ConfigRecord stored = StoredConfig();
    EXPECT_EQ(stored.DeviceCode, 0x21);
    EXPECT_EQ(stored.ManufacturerCode, 0x1E);
    EXPECT_EQ(stored.ProcessorName, "AT89C2051");
    EXPECT_EQ(Config.ProcessorName, "AT89C2051");
}

// As in the file dialog: the first click focuses the entry, the second confirms it.
TEST_F(ProcessorTypeTest, ADoubleClickOnAnEntryConfirmsIt)
{
    ProgramLink().Chip.Device = 0x51;
    AtTop<ProcessorTypeDialog>([](ProcessorTypeDialog& dialog) {
        // The row's place is known only once the dialog is open, so the clicks are injected from
        // within it. Row 3 is also entry 3 here, as the list is not scrolled.
        const Rect r = dialog.ProcessorList->RowRect(3);
        // Each pass is a press and a release at the same point, which makes two complete clicks.
        for (int i = 0; i < 2; ++i) {
            Events().InjectMouse(1, r.AX + 4, r.AY + 4);
            Events().InjectMouse(0, r.AX + 4, r.AY + 4);
        }
    });
    ProcessorTypeCommand();
    EXPECT_EQ(ProgramLink().Chip.Device, 0x21) << "AT89C2051, the fourth entry";
    EXPECT_EQ(App.CreatedFor, std::vector<std::string>{"AT89C2051"});
}

TEST_F(ProcessorTypeTest, ConfirmingTheSameTypeReplacesTheWindowAndSaves)
{
    ProgramLink().Chip.Device = 0x52;
    Root.Key(KbEnter);
    ProcessorTypeCommand();
    // The second command replaces this window, so the pointer must not be used after it.
    Window* first = App.Processor;
    ASSERT_NE(first, nullptr);
    // The file from the first pass is removed, so the one read at the end must have been written
    // by the second.
    ASSERT_TRUE(std::filesystem::remove(ConfigFileName));

    Root.Key(KbEnter);
    ProcessorTypeCommand();
    EXPECT_EQ(App.CreatedFor, (std::vector<std::string>{"AT89C52", "AT89C52"}));
    EXPECT_EQ(TheDesktop->WindowCount(), 1) << "the old window went";
    ASSERT_NE(App.Processor, nullptr);
    EXPECT_EQ(TheDesktop->Windows[0], App.Processor);
    EXPECT_EQ(StoredConfig().DeviceCode, 0x52);
}

// The focus is moved first, so this shows that moving through the list has no effect until it is
// confirmed.
TEST_F(ProcessorTypeTest, EscChangesNothing)
{
    ProgramLink().Chip.Device = -1;
    Root.Key(KbDown);
    Root.Key(KbEsc);
    ProcessorTypeCommand();
    EXPECT_EQ(ProgramLink().Chip.Device, -1);
    EXPECT_EQ(ProgramLink().Chip.Manufacturer, -1);
    EXPECT_TRUE(App.CreatedFor.empty());
    EXPECT_EQ(TheDesktop->WindowCount(), 0);
    EXPECT_FALSE(Exists(ConfigFileName));
}

TEST_F(ProcessorTypeTest, TheBufferWindowComesBackToTheFront)
{
    // The listing window shows this file, so it is written before the window is created.
    WriteFile("BUFFER.TMP", "0000  FF\r\n");
    auto* buffer = new ListingWindow(App.BufferWindowBounds(), "B U F F E R", "BUFFER.TMP");
    ASSERT_TRUE(TheDesktop->InsertWindow(buffer));
    // The command learns from App which window has to return to the front. Inserting it into the
    // desktop alone would not tell it.
    App.Buffer = buffer;
    Root.Key(KbEnter);
    ProcessorTypeCommand();
    ASSERT_EQ(TheDesktop->WindowCount(), 2);
    EXPECT_EQ(TheDesktop->TopWindow(), buffer);
    EXPECT_EQ(TheDesktop->Windows[0], App.Processor);
}

// --- the preferences ----------------------------------------------------------------------

TEST_F(PreferencesTest, SixCheckBoxesWithTheirHints)
{
    // The captions are padded to 26 characters each, so all boxes come out equally wide and their
    // trailing spaces must stay.
    const std::vector<std::string> captions = {
        "Keep processor selection  ", "Buffer always shown       ", "Set main menu on Alt      ",
        "Keep open file masks      ", "Mouse faster              ", "Check line at start-up    ",
    };
    std::vector<uint16_t> hints;
    AtTop<PreferencesDialog>([&](PreferencesDialog& dialog) {
        EXPECT_EQ(dialog.Title, "Preferences");
        EXPECT_EQ(dialog.Bounds.Width(), 279);
        EXPECT_EQ(dialog.Bounds.Height(), 194);
        EXPECT_EQ(dialog.HelpCtx, HcPreferences);
        const auto boxes = dialog.Boxes();
        for (int k = 0; k < PreferencesDialog::BoxCount; ++k) {
            EXPECT_EQ(boxes[k]->Caption, captions[k]);
            // Eight pixels for each character and 40 more: 26 characters give 248, so a box
            // reaches from x 10 to 258. Each box starts 22 pixels below the one before, the last
            // at y 140.
            const int width = 8 * static_cast<int>(captions[k].size()) + 40;
            EXPECT_EQ(Relative(*boxes[k]), Rect(10, 30 + 22 * k, 10 + width, 46 + 22 * k)) << k;
        }
        EXPECT_EQ(dialog.Current, dialog.KeepProcessorBox) << "the first box has the focus";
        Snapshot("preferences");
    });
    // Tab walks the boxes top to bottom, then the OK button, which has the dialog's.
    for (int k = 0; k <= PreferencesDialog::BoxCount; ++k) {
        // The queued checks fill the list while PreferencesCommand() runs, so it can be compared
        // only after that. Seven passes read the six boxes and then the OK button, which gives
        // 10050.
        AtTop<PreferencesDialog>([&](PreferencesDialog& dialog) { hints.push_back(dialog.GetHelpCtx()); });
        Root.Key(KbTab);
    }
    Root.Key(KbEsc);
    PreferencesCommand();
    EXPECT_EQ(hints, (std::vector<uint16_t>{10051, 10052, 10053, 10054, 10055, 10056, 10050}));
}

TEST_F(PreferencesTest, TheBoxesShowTheConfiguration)
{
    // The second row is the opposite of the first, so each box is seen both on and off. Neighbours
    // always differ, which reveals two boxes that were swapped.
    const bool patterns[][6] = {
        {true, false, true, false, true, false},
        {false, true, false, true, false, true},
    };
    for (const auto& pattern : patterns) {
        Config.KeepProcessor = pattern[0];
        Config.BufferAlwaysShown = pattern[1];
        Config.MenuOnAlt = pattern[2];
        Config.KeepMasks = pattern[3];
        Config.MouseFaster = pattern[4];
        Config.CheckLine = pattern[5];
        std::vector<bool> shown;
        AtTop<PreferencesDialog>([&](PreferencesDialog& dialog) {
            for (CheckBox* box : dialog.Boxes())
                shown.push_back(box->Checked);
        });
        Root.Key(KbEsc);
        PreferencesCommand();
        EXPECT_EQ(shown, std::vector<bool>(pattern, pattern + 6));
    }
}

TEST_F(PreferencesTest, OKStoresEveryBoxAndSaves)
{
    // Every box is toggled once below, so each setting must end as the opposite of its value here.
    Config.KeepProcessor = true;
    Config.BufferAlwaysShown = true;
    Config.MenuOnAlt = false;
    Config.KeepMasks = true;
    Config.MouseFaster = true;
    Config.CheckLine = false;
    // Space toggles the focused box; Tab moves on.
    for (int k = 0; k < PreferencesDialog::BoxCount; ++k) {
        Root.Key(' ');
        Root.Key(KbTab);
    }
    // After six Tabs the focus is on the OK button.
    Root.Key(KbEnter);
    PreferencesCommand();
    EXPECT_FALSE(Config.KeepProcessor);
    EXPECT_FALSE(Config.BufferAlwaysShown);
    EXPECT_TRUE(Config.MenuOnAlt);
    EXPECT_FALSE(Config.KeepMasks);
    EXPECT_FALSE(Config.MouseFaster);
    EXPECT_TRUE(Config.CheckLine);
    // The whole record is compared, so settings that this dialog does not show have to survive the
    // saving too.
    EXPECT_EQ(StoredConfig(), Config);
    EXPECT_EQ(App.MenuOnAlt, std::vector<bool>{true}) << "the menu switch follows at once";
    // Switching Mouse faster off gives the slower divisor, 8.
    EXPECT_EQ(MouseDivisor, 8);
}

TEST_F(PreferencesTest, MouseFasterActsAtOnceAndCentresThePointer)
{
    Config.MouseFaster = false;
    // The pointer starts away from the centre, so finding it there later is an effect of the
    // command.
    Events().SetPointerPosition(5, 7);
    Root.Key('f'); // the hot letter of "Mouse faster"
    Root.Key(KbEnter);
    PreferencesCommand();
    EXPECT_TRUE(Config.MouseFaster);
    EXPECT_EQ(MouseDivisor, 4);
    int horizontal = 0;
    int vertical = 0;
    // A smaller value moves the pointer further for the same movement. The horizontal value
    // follows MouseDivisor, while the vertical one is 8 here.
    Events().GetMickeys(horizontal, vertical);
    EXPECT_EQ(horizontal, 4) << "twice as fast as 8";
    EXPECT_EQ(vertical, 8);
    // The centre of a 640 by 480 screen counted from 0: half of 639 and of 479, rounded down.
    EXPECT_EQ(Events().MouseX(), 319);
    EXPECT_EQ(Events().MouseY(), 239);
    EXPECT_EQ(App.MenuOnAlt, std::vector<bool>{false});
}

TEST_F(PreferencesTest, EscChangesNothing)
{
    // A copy of the whole record, so a change to any field would be noticed and not just to the
    // two boxes toggled here.
    const ConfigRecord before = Config;
    Events().SetPointerPosition(5, 7);
    Root.Key('f');
    Root.Key('a');
    Root.Key(KbEsc);
    PreferencesCommand();
    EXPECT_EQ(Config, before);
    EXPECT_FALSE(Exists(ConfigFileName));
    EXPECT_EQ(Events().MouseX(), 5) << "the pointer stays";
    // An empty list means that the menu switch was not called at all, not even with the old value.
    EXPECT_TRUE(App.MenuOnAlt.empty());
    EXPECT_EQ(MouseDivisor, 8);
}

} // namespace
