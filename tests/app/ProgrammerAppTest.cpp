// The application object: the start-up sequence, the exit question, the command
// enabling in the menu and on the toolbar, the click on the processor window, the
// screens without toolbar or hints, and how the main screen looks in the three
// colour schemes.
#include "tests/app/ProgrammerAppFixture.h"

#include "app/ChipWindow.h"
#include "app/ReadWriteDialog.h"
#include "app/SettingsDialogs.h"
#include "kit/RadioButtons.h"
#include "kit/ScaledText.h"
#include "kit/StatusLine.h"
#include "link/Protocol.h"
#include "link/SerialLine.h"
#include "services/AnimatedIcon.h"
#include "windows/HelpWindow.h"

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// The comparison is exact, so the carriage return between the two parts has to match as well as
// the words.
const std::string NewConfigText = "New configuration file\rcreated with default values.";

class Program : public ProgrammerAppTest {
protected:
    // Names of the desktop's windows, bottom first.
    static std::vector<std::string> WindowTitles()
    {
        std::vector<std::string> titles;
        for (const auto& w : TheDesktop->Windows)
            titles.push_back(w->Title);
        return titles;
    }
    // A copy of the build's help file in the working directory, by a short name.
    void UseHelpFile()
    {
        std::error_code error;
        std::filesystem::copy_file(VEL52_BINARY_DIR "/vel52.HLP", "vel52.HLP", error);
        ASSERT_FALSE(error) << "vel52.HLP has not been built: " << error.message();
        Session();
        App->HelpPath = "vel52.HLP";
    }
    // A disabled toolbar button (or one without its picture) is a plain face of one
    // colour inside its bevel.
    bool ButtonShowsPlainFace(int position) const
    {
        const Rect r = App->ToolbarButtons[position]->Bounds;
        const uint8_t face = Pixel(r.AX + 1, r.AY + 1);
        int others = 0;
        for (int y = r.AY + 1; y < r.BY; ++y)
            for (int x = r.AX + 1; x < r.BX; ++x)
                others += Pixel(x, y) != face;
        return others == 0;
    }
};

TEST_F(Program, StartsWithTheProcessorWindowAndTheBufferWindow)
{
    Config.DeviceCode = 0x21;
    Config.ProcessorName = "AT89C2051";
    Step([this] {
        EXPECT_EQ(WindowTitles(), (std::vector<std::string>{"Selected processor :", "B U F F E R"}));
        EXPECT_EQ(TheAppState().Link().Chip.Device, 0x21);
        EXPECT_EQ(TheAppState().Link().Chip.Manufacturer, 0x1E);
        auto* chip = dynamic_cast<ChipWindow*>(TheAppState().ProcessorWindow());
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(chip->Label->Text, "     AT89C2051");
        ASSERT_NE(TheAppState().BufferWindow(), nullptr);
        EXPECT_EQ(TheAppState().BufferWindow()->Bounds, Rect(3, 130, 638, 457));
        EXPECT_TRUE(std::filesystem::exists("BUFFER.TMP"));
        EXPECT_TRUE(Messages.empty());
        // The show button, disabled while the buffer window exists, is a plain face.
        const Rect show = App->ToolbarButtons[ProgrammerApp::ShowButton]->Bounds;
        const uint8_t face = Pixel(show.AX + 1, show.AY + 1);
        int others = 0;
        for (int y = show.AY + 1; y < show.BY; ++y)
            for (int x = show.AX + 1; x < show.BX; ++x)
                others += Pixel(x, y) != face;
        EXPECT_EQ(others, 0);
        Shot("main");
    });
    EXPECT_EQ(Run(), 0);
}

TEST_F(Program, TheToolbarAndTheTitleStandAboveTheDesktop)
{
    Step([this] {
        for (int i = 0; i < ProgrammerApp::ToolbarSize; ++i) {
            IconButton* button = App->ToolbarButtons[i];
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->Owner, App) << "inserted into the application, not the desktop";
            // Buttons are 32 pixels wide with both edges counted, and two pixels apart: button 0
            // covers x 4 to 35, button 1 starts at 38, and button 10 covers 344 to 375.
            EXPECT_EQ(button->Bounds, Rect(4 + 34 * i, 23, 35 + 34 * i, 54)) << i;
            EXPECT_NE(button->Icon, nullptr) << button->Caption;
        }
        EXPECT_EQ(App->ToolbarButtons[0]->Caption, "FLAG2");
        // ToolbarButtons is indexed by position, so moving a button changes these indexes.
        EXPECT_EQ(App->ToolbarButtons[8]->Command, CmReadWrite);
        EXPECT_EQ(App->ToolbarButtons[10]->Command, CmHelp);
        ASSERT_NE(App->TitleLabel, nullptr);
        EXPECT_EQ(App->TitleLabel->Bounds, Rect(480, 2, 628, 18));
        EXPECT_EQ(App->TitleLabel->Text, "KORA, PROG VEL52");
        EXPECT_EQ(TheMenuBar->Bounds, Rect(3, 3, 470, 19));
    });
    Run();
}

TEST_F(Program, TheFirstStartWritesTheDefaultsWarnsAndAsksForThePortBeforeOpeningIt)
{
    TheAppState().ConfigCreated = true;
    Config.ProcessorName.clear();
    UseSimulator("AT89C51");
    Step([] {
        EXPECT_EQ(TopMessage(), NewConfigText);
        EXPECT_EQ(WindowTitles(), (std::vector<std::string>{"Selected processor :", "B U F F E R"}))
            << "the windows come before the warning";
        ConfigRecord stored;
        const std::string bytes = ReadFile(ConfigFileName);
        ASSERT_EQ(bytes.size(), ConfigRecordSize);
        ASSERT_TRUE(DecodeConfig(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), stored));
        EXPECT_EQ(stored.ProcessorName, "AT89C51");
    });
    Key(KbEnter);
    AtTop<SerialLineDialog>([](SerialLineDialog& dialog) {
        EXPECT_FALSE(dialog.Reopen) << "the port is opened after the dialog";
        EXPECT_FALSE(TheAppState().Link().Line.IsOpen());
    });
    Key(KbEnter);
    Step([] {
        EXPECT_TRUE(TheAppState().Link().Line.IsOpen());
        EXPECT_EQ(TheAppState().Link().Line.PortName(), "COM2") << "the configured port";
    });
    EXPECT_EQ(Run(), 0);
    delete App;
    App = nullptr;
    EXPECT_FALSE(TheAppState().Link().Line.IsOpen()) << "closed with the application";
}

TEST_F(Program, WithoutKeptProcessorReadAndWriteWaitsForAProcessorType)
{
    Config.KeepProcessor = false;
    Step([this] {
        EXPECT_EQ(TheAppState().ProcessorWindow(), nullptr);
        EXPECT_EQ(TheAppState().Link().Chip.Device, -1);
        EXPECT_TRUE(MenuDisabled(CmReadWrite));
        EXPECT_TRUE(ButtonDisabled(ProgrammerApp::ReadWriteButton));
    });
    Command(CmProcessorType);
    AtTop<ProcessorTypeDialog>([](ProcessorTypeDialog&) {});
    Key(KbDown);
    Key(KbDown);
    Key(KbDown);
    Key(KbEnter);
    Step([this] {
        EXPECT_EQ(TheAppState().Link().Chip.Device, 0x21);
        EXPECT_FALSE(MenuDisabled(CmReadWrite));
        EXPECT_FALSE(ButtonDisabled(ProgrammerApp::ReadWriteButton));
        EXPECT_EQ(WindowTitles().back(), "B U F F E R") << "the buffer window is brought back to the front";
        ASSERT_NE(TheAppState().ProcessorWindow(), nullptr);
    });
    Run();
}

// The help covers the toolbar while a processor type is chosen: the Read & write
// button, enabled meanwhile, shows its picture once the help has gone (the help put
// back the pixels of the disabled button).
TEST_F(Program, AButtonEnabledUnderAWindowShowsItsStateWhenTheWindowCloses)
{
    // Without a chosen type the button starts out disabled, so its change to enabled happens while
    // the help lies over it.
    Config.KeepProcessor = false;
    UseHelpFile();
    Key(KbF1);
    Step([this] {
        ASSERT_EQ(WindowTitles().back(), GetString(HelpWindow::StrTitle));
        // This is the test's precondition: if the help no longer covered the button, the rest
        // would pass without testing the redraw.
        EXPECT_TRUE(App->ToolbarButtons[ProgrammerApp::ReadWriteButton]->IsCovered());
        EXPECT_TRUE(ButtonDisabled(ProgrammerApp::ReadWriteButton));
    });
    Command(CmProcessorType);
    AtTop<ProcessorTypeDialog>([](ProcessorTypeDialog&) {});
    // Enter accepts the entry that is already focused. Which type it is does not matter, only that
    // one is chosen.
    Key(KbEnter);
    Key(KbF1); // the help to the front again, and Esc closes it
    Key(KbEsc);
    Step([this] {
        EXPECT_EQ(TheDesktop->IndexOfTitle(GetString(HelpWindow::StrTitle)), -1);
        // State and picture are checked separately, because a button can be enabled and still show
        // the old pixels.
        EXPECT_FALSE(ButtonDisabled(ProgrammerApp::ReadWriteButton));
        EXPECT_FALSE(ButtonShowsPlainFace(ProgrammerApp::ReadWriteButton)) << "drawn disabled";
    });
    Run();
}

// Behind the start-up's questions the toolbar shows the states already: the buffer
// window is there (Show buffer disabled) and no type is chosen (Read & write too).
TEST_F(Program, TheToolbarShowsTheCommandStatesBehindTheStartUpQuestion)
{
    Config.KeepProcessor = false;
    Config.CheckLine = true; // no programmer: the question comes
    Step([this] {
        // Why the port cannot be used and the question, in one box.
        EXPECT_EQ(TopMessage(), "COM2: no adapter. Settings >\rSerial line > Device chooses it\rTry again ?");
        EXPECT_TRUE(ButtonShowsPlainFace(ProgrammerApp::ShowButton));
        EXPECT_TRUE(ButtonShowsPlainFace(ProgrammerApp::ReadWriteButton));
        EXPECT_FALSE(ButtonShowsPlainFace(ProgrammerApp::SaveButton));
    });
    Key('n');
    Run();
}

// The processor window at the bottom cannot be selected: F6 goes between the others.
TEST_F(Program, F6BringsTheBufferWindowOverTheHelp)
{
    // The steps capture this by reference and run later, inside Run(). It has to live in the test
    // body, where it outlasts them.
    std::vector<uint8_t> withHelp;
    UseHelpFile();
    Key(KbF1);
    Step([&] {
        EXPECT_EQ(WindowTitles().back(), GetString(HelpWindow::StrTitle));
        // The whole screen is copied, so a later comparison notices a difference of a single pixel
        // anywhere.
        withHelp = Gfx().Screen().Pixels;
    });
    Key(KbF6);
    Step([&] {
        EXPECT_EQ(WindowTitles().back(), "B U F F E R");
        // The processor window stays at the bottom throughout, so with three windows F6 has just
        // two to alternate between.
        EXPECT_EQ(WindowTitles().front(), "Selected processor :");
        EXPECT_NE(Gfx().Screen().Pixels, withHelp) << "F6 changed nothing on the screen";
    });
    Key(KbF6);
    Step([&] {
        EXPECT_EQ(WindowTitles().back(), GetString(HelpWindow::StrTitle));
        // Equality of all pixels proves more than the window order: the covered parts must have
        // been redrawn exactly as before.
        EXPECT_EQ(Gfx().Screen().Pixels, withHelp) << "the second F6 brings the help back as it was";
    });
    Run();
}

// A Read with Help over the buffer window brings the buffer window to the front
// under its new title, as the buffer commands do; Help, closed afterwards, puts
// back nothing of the old window: what is on the screen is what the buffer window
// paints now.
TEST_F(Program, AReadUnderTheHelpRaisesTheBufferWindowAndClosingTheHelpLeavesItTrue)
{
    UseHelpFile();
    UseSimulator("AT89C51");
    Key(KbF1);
    Step([&] {
        ASSERT_EQ(WindowTitles().back(), GetString(HelpWindow::StrTitle));
        ASSERT_NE(TheAppState().BufferWindow(), nullptr);
    });
    Command(CmReadWrite);
    AtTop<ReadWriteDialog>([](ReadWriteDialog& dialog) { dialog.Operations->SetSel(1); }); // Read
    Key(KbEnter);
    AtTop<ReadWriteDialog>(
        [&](ReadWriteDialog&) { EXPECT_EQ(WindowTitles().back(), "P R O C E S S O R") << "raised by the read"; });
    Key(KbEsc);
    Key(KbF1); // the help to the front again, and Esc closes it
    Key(KbEsc);
    Step([&] {
        ASSERT_EQ(TheDesktop->IndexOfTitle(GetString(HelpWindow::StrTitle)), -1);
        ListingWindow* buffer = TheAppState().BufferWindow();
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->Title, "P R O C E S S O R");
        const std::vector<uint8_t> shown = Gfx().Screen().Pixels;
        buffer->DrawParts(View::DmAll);
        buffer->Redraw();
        EXPECT_TRUE(Gfx().Screen().Pixels == shown) << "the screen held pixels of the window before the read";
    });
    Run();
}

TEST_F(Program, SaveAndEditFollowTheBufferWindowShowItsAbsence)
{
    Config.BufferAlwaysShown = false;
    Step([this] {
        EXPECT_EQ(TheAppState().BufferWindow(), nullptr);
        EXPECT_TRUE(MenuDisabled(CmSaveBinary));
        EXPECT_TRUE(MenuDisabled(CmSaveHex));
        EXPECT_TRUE(MenuDisabled(CmEditBuffer));
        EXPECT_FALSE(MenuDisabled(CmShowBuffer));
        EXPECT_TRUE(ButtonDisabled(ProgrammerApp::SaveButton));
        EXPECT_TRUE(ButtonDisabled(ProgrammerApp::EditButton));
        EXPECT_FALSE(ButtonDisabled(ProgrammerApp::ShowButton));
    });
    Command(CmShowBuffer);
    Key(KbTab); // any later event keeps the states
    Step([this] {
        ASSERT_NE(TheAppState().BufferWindow(), nullptr);
        EXPECT_FALSE(MenuDisabled(CmSaveBinary));
        EXPECT_FALSE(MenuDisabled(CmSaveHex));
        EXPECT_FALSE(MenuDisabled(CmEditBuffer));
        EXPECT_TRUE(MenuDisabled(CmShowBuffer));
        EXPECT_FALSE(ButtonDisabled(ProgrammerApp::SaveButton));
        EXPECT_FALSE(ButtonDisabled(ProgrammerApp::EditButton));
        EXPECT_TRUE(ButtonDisabled(ProgrammerApp::ShowButton));
        EXPECT_FALSE(MenuDisabled(CmOpenBinary));
        EXPECT_FALSE(MenuDisabled(CmFillBuffer));
        EXPECT_FALSE(MenuDisabled(CmPreferences));
    });
    // A fill with the buffer window's preference off closes it: Show comes back.
    Command(CmFillBuffer);
    Key('A');
    Key('5');
    Key(KbEnter);
    Step([this] {
        EXPECT_EQ(TheAppState().BufferWindow(), nullptr);
        EXPECT_EQ(TheBuffer()[0x1234], 0xA5);
        EXPECT_FALSE(MenuDisabled(CmShowBuffer));
        EXPECT_FALSE(ButtonDisabled(ProgrammerApp::ShowButton));
    });
    Run();
}

TEST_F(Program, TheUserCannotCloseTheBufferWindow)
{
    Key(KbEnter);
    Key(KbEsc);
    Key(KbAltF3);
    Step([] {
        ASSERT_NE(TheAppState().BufferWindow(), nullptr);
        EXPECT_EQ(TheDesktop->WindowCount(), 2);
    });
    Run();
}

TEST_F(Program, ABufferWindowTheDesktopClosedAnywayIsForgotten)
{
    Command(CmClose); // no menu sends it here, but a replayed session could
    Step([] {
        EXPECT_EQ(TheAppState().BufferWindow(), nullptr);
        EXPECT_FALSE(MenuDisabled(CmShowBuffer));
        EXPECT_TRUE(MenuDisabled(CmSaveBinary));
    });
    Command(CmShowBuffer);
    Step([] { EXPECT_NE(TheAppState().BufferWindow(), nullptr); });
    Run();
}

TEST_F(Program, MenuOnAltFollowsTheConfigurationAndThePreferences)
{
    // AppOptions is a set of bits, so the one bit is masked out and the others do not matter.
    Step([this] { EXPECT_FALSE(App->AppOptions & KitApplication::AltMenuOption) << "off by default"; });
    Command(CmPreferences);
    Key('a'); // "Set main menu on ~A~lt"
    Key(KbEnter);
    Step([this] {
        EXPECT_TRUE(Config.MenuOnAlt);
        EXPECT_TRUE(App->AppOptions & KitApplication::AltMenuOption) << "at once";
    });
    Run();
}

TEST_F(Program, AltXAsksAndNoKeepsTheProgramRunning)
{
    Key(KbAltX);
    Step([this] { Messages.push_back(TopMessage()); });
    Key('n');
    Step([] { EXPECT_EQ(::TopView, nullptr) << "the program runs on"; });
    EXPECT_EQ(Run(), 0) << "ended by the script's File > Exit";
    EXPECT_EQ(Messages, (std::vector<std::string>{"Are you sure to exit ?"}));
}

TEST_F(Program, AltXAnsweredYesEndsWithExitCodeOne)
{
    Key(KbAltX);
    Answer('y');
    // This step is a trap: it is queued after the answer and fails the test if the program is
    // still playing the script.
    Step([] { ADD_FAILURE() << "the program should have ended"; });
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(Messages, (std::vector<std::string>{"Are you sure to exit ?"}));
    // The trap was never played and is still queued when Run() returns, so it is removed here.
    App->Script.clear();
}

TEST_F(Program, AltXInADialogNeitherAsksNorEnds)
{
    Command(CmInformation);
    Key(KbAltX);
    // The box is still on top after Alt+X, so the key did not close it. The result 0 below then
    // shows that it did not end the program either.
    AtTop<Dialog>([](Dialog& box) { EXPECT_EQ(box.Title, "Information"); });
    Key(KbEnter);
    EXPECT_EQ(Run(), 0);
}

TEST_F(Program, AClickOnTheProcessorWindowOpensTheProcessorTypeDialog)
{
    Step([] {
        Window* chip = TheAppState().ProcessorWindow();
        ASSERT_NE(chip, nullptr);
        Events().InjectMouse(1, chip->Bounds.AX + 60, chip->Bounds.AY + 20);
    });
    Step([] { Events().InjectMouse(0, 480, 42); });
    AtTop<ProcessorTypeDialog>(
        [](ProcessorTypeDialog&) { EXPECT_FALSE(TheAppState().ProcessorWindow()->IsSelected()); });
    Key(KbEsc);
    Run();
}

TEST_F(Program, TheStatusLineShowsTheFocusedOperationsHint)
{
    TheAppState().ReadWriteChoice = 2;
    Command(CmReadWrite);
    AtTop<ReadWriteDialog>([this](ReadWriteDialog& dialog) {
        EXPECT_EQ(dialog.Operations->Sel, 2);
        EXPECT_EQ(TheStatusLine->Text, "<F1-help> Write buffer into processor.");
        Shot("read-write");
    });
    Key(KbEsc);
    Run();
}

TEST_F(Program, WhileAMenuIsOpenTheHintIsThePrefixAlone)
{
    Command(CmMenu);
    Key(KbDown);
    Step([] { EXPECT_EQ(TheStatusLine->Text, "<F1-help> "); });
    // The first Esc leaves the pull-down, the second the menu bar, so the script ends outside the
    // menu.
    Key(KbEsc);
    Key(KbEsc);
    Run();
}

TEST_F(Program, AltXInAnOpenMenuEndsWithoutTheQuestion)
{
    Command(CmMenu);
    Key(KbDown); // the File pull-down opens
    Key(KbAltX);
    // The step would run if a question held the program open or the key were ignored, so it tests
    // both.
    Step([] { ADD_FAILURE() << "the program should have ended"; });
    EXPECT_EQ(Run(), 1);
    App->Script.clear();
}

TEST_F(Program, TheLineCheckAsksWhenNoProgrammerAnswers)
{
    Config.CheckLine = true; // COM2 leads nowhere
    Answer('y');
    Answer('n');
    EXPECT_EQ(Run(), 0);
    // Why the port cannot be used and the question, in one box; Yes tries to
    // open the port again, which still leads nowhere.
    const std::string question = "COM2: no adapter. Settings >\rSerial line > Device chooses it\rTry again ?";
    EXPECT_EQ(Messages, (std::vector<std::string>{question, question}));
}

// A port that could not be opened at start (busy, unplugged) is opened again by the
// next operation, once it is there.
TEST_F(Program, APortMissingAtStartIsOpenedByTheNextOperation)
{
    Step([this] {
        EXPECT_FALSE(TheAppState().Link().Line.IsOpen());
        UseSimulator("AT89C51");
        EXPECT_EQ(Identify(TheAppState().Link()), 64);
        EXPECT_TRUE(TheAppState().Link().Line.IsOpen());
    });
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(Messages.empty());
}

TEST_F(Program, TheLineCheckIsSilentWhenTheProgrammerAnswers)
{
    Config.CheckLine = true;
    UseSimulator("AT89C51");
    Step([] { EXPECT_EQ(::TopView, nullptr); });
    EXPECT_EQ(Run(), 0);
    // Deleting the application closes the port, so the exchange is finished before the log is
    // read.
    delete App;
    App = nullptr;
    EXPECT_EQ(ReadFile(LogPath).substr(0, 6), "OT00A3") << "one version exchange";
}

TEST_F(Program, AToolbarButtonSendsItsCommand)
{
    // The point lies inside the first button, which covers x 4 to 35 and y 23 to 54.
    Click(20, 38); // "FLAG2": the about box
    AtTop<Dialog>([](Dialog& box) { EXPECT_EQ(box.Title, "Information"); });
    Key(KbEnter);
    Run();
}

TEST_F(Program, TheProgramsPaletteRowsAreLoadedForTheScheme)
{
    UseArguments({"GRAY"});
    Step([] {
        const auto tables = GetResourceAs<ColourTables>("Palettes");
        ASSERT_NE(tables, nullptr);
        // The loaded colours are compared with the stored table after conversion, not with fixed
        // values, so a change of the palette resource needs no change here.
        EXPECT_EQ(StatusLineColours, ColourTable::FromStored(tables->Entry(1011, SchemeGrey)));
        EXPECT_EQ(ScrollBarColours, ColourTable::FromStored(tables->Entry(1012, SchemeGrey)));
        EXPECT_EQ(TextViewerColours, ColourTable::FromStored(tables->Entry(1020, SchemeGrey)));
        EXPECT_EQ(IconButtonColours, ColourTable::FromStored(tables->Entry(1024, SchemeGrey)));
        // The toolbar then shows the grey pictures only.
        for (int y = 23; y <= 54; ++y)
            for (int x = 4; x <= 375; ++x) {
                const uint8_t c = Pixel(x, y);
                // These are black, light grey, dark grey and white of the 16 colours. The scan
                // covers all buttons and the gaps between them, 372 by 32 pixels, and the fatal
                // check stops at the first wrong one instead of reporting thousands.
                ASSERT_TRUE(c == 0 || c == 7 || c == 8 || c == 15) << x << "," << y << ": " << int(c);
            }
    });
    Run();
}

TEST_F(Program, OnEgaThereIsNoToolbarAndTheBufferWindowIsShorter)
{
    setenv("VEL52_ADAPTER", "EGA", 1);
    Step([this] {
        EXPECT_EQ(ScreenRect, Rect(0, 0, 639, 349));
        for (IconButton* button : App->ToolbarButtons)
            EXPECT_EQ(button, nullptr);
        ASSERT_NE(TheAppState().BufferWindow(), nullptr);
        const Rect& bounds = TheAppState().BufferWindow()->Bounds;
        EXPECT_EQ(bounds.BY + 1 - (bounds.AY - 1 - TheDesktop->Bounds.AY), 270) << "before the shrink";
        EXPECT_EQ(TheStatusLine->Text, "<F1-help> ");
        Shot("ega");
    });
    Command(CmInformation);
    AtTop<Dialog>([](Dialog& box) {
        int flags = 0;
        box.ForEach([&](View* view) { flags += dynamic_cast<AnimatedIcon*>(view) != nullptr; });
        EXPECT_EQ(flags, 0);
    });
    Key(KbEnter);
    Run();
}

TEST_F(Program, OnA200LineScreenEveryHintIsThePrefixAlone)
{
    UseArguments({"GRAPHICMODE0"});
    TheAppState().ReadWriteChoice = 1;
    Command(CmReadWrite);
    AtTop<ReadWriteDialog>([](ReadWriteDialog&) {
        EXPECT_EQ(ScreenRect.BY, 199);
        EXPECT_EQ(TheStatusLine->Text, "<F1-help> ");
    });
    Key(KbEsc);
    Run();
}

// A small program in the buffer, so the listing shows what it would in use: a jump
// over the vectors, a loop that sends a text out of the serial port, and the text.
void LoadSampleProgram()
{
    const uint8_t code[] = {0x02, 0x00, 0x30, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                            0xFF, 0x32, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x32};
    const uint8_t main[] = {0x75, 0x89, 0x20, 0x75, 0x8D, 0xFD, 0x75, 0x98, 0x50, 0xD2, 0x8E, 0x90, 0x00, 0x60,
                            0xE4, 0x93, 0x60, 0xFB, 0xF5, 0x99, 0x30, 0x99, 0xFD, 0xC2, 0x99, 0xA3, 0x80, 0xF2};
    const char text[] = "VEL 52 - serial programmer for AT89C5x/x051\r\n";
    std::copy(std::begin(code), std::end(code), TheBuffer().begin());
    std::copy(std::begin(main), std::end(main), TheBuffer().begin() + 0x30);
    std::copy(text, text + sizeof text - 1, TheBuffer().begin() + 0x60);
}

TEST_F(Program, TheMainScreenLooksFinishedInEveryColourScheme)
{
    LoadSampleProgram();
    Config.DeviceCode = 0x52;
    Config.ProcessorName = "AT89C52";
    for (const char* scheme : {"MONO", "GRAY", "COLOR"}) {
        SCOPED_TRACE(scheme);
        UseArguments({scheme});
        TheAppState().ReadWriteChoice = 1;
        Command(CmReadWrite);
        AtTop<ReadWriteDialog>([this, scheme](ReadWriteDialog&) { Shot(scheme); });
        Key(KbEsc);
        EXPECT_EQ(Run(), 0);
        delete App;
        App = nullptr;
    }
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
