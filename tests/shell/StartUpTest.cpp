// Building the application: the command-line switches, the colour scheme from the
// video mode, the palettes of the scheme, the screen layout on VGA and EGA, the
// installed services, and the exit codes of the two end commands.
#include "tests/shell/ShellFixture.h"

#include "kit/StatusLine.h"
#include "services/MessageBox.h"
#include "userport/UserInterface.h"

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// --- the switches -------------------------------------------------------------------------

TEST(GraphicModeSwitch, OnlyTheOneCharacterAfterTheWordCounts)
{
    struct Case {
        const char* parameter;
        int mode;
    };
    // One leading '-' or '/' is accepted and case is ignored; a second dash makes the word no
    // switch. -1 means the parameter is not this switch, 0 that it is but no digit follows
    // directly. GRAPHICMODE12 gives 1 because the 2 is not read.
    const Case cases[] = {
        {"GRAPHICMODE1", 1},
        {"-GRAPHICMODE1", 1},
        {"/graphicmode2", 2},
        {"GRAPHICMODE12", 1},
        {"GRAPHICMODE", 0},
        {"GRAPHICMODEx", 0},
        {"GRAPHICMODE 1", 0},
        {"GRAPHICMOD1", -1},
        {"--GRAPHICMODE1", -1},
        {"MONO", -1},
        {"", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GraphicsApplication::GraphicModeSwitch(c.parameter), c.mode) << c.parameter;
}

TEST(SchemeForVideoMode, MonochromeGreyOrColourByTheBiosMode)
{
    struct Case {
        uint8_t mode;
        uint8_t scheme;
    };
    // Among these modes only 0x0F gives grey. The text mode 0x03 falls under monochrome together
    // with 0x06, 0x07 and 0x11.
    const Case cases[] = {
        {0x12, SchemeColour},     {0x10, SchemeColour},     {0x0E, SchemeColour},
        {0x0A, SchemeColour},     {0x0F, SchemeGrey},       {0x11, SchemeMonochrome},
        {0x06, SchemeMonochrome}, {0x07, SchemeMonochrome}, {0x03, SchemeMonochrome},
    };
    // The mode is a uint8_t, which a stream would print as a character, so the failure message
    // converts it to int.
    for (const Case& c : cases)
        EXPECT_EQ(GraphicsApplication::SchemeForVideoMode(c.mode), c.scheme) << int(c.mode);
}

class StartUpTest : public AppTest {};

TEST_F(StartUpTest, GraySwitchLoadsTheGreyPalettes)
{
    Args({"/gray"});
    Start();
    EXPECT_EQ(ColourScheme, SchemeGrey);
    // The stored tables are read again here, so the live colours are compared with the resource
    // and not with numbers copied into the test.
    const auto tables = GetResourceAs<ColourTables>("Palettes");
    ASSERT_TRUE(tables);
    for (int row : {1000, 1001, 1005, 1006, 1008, 1009, 1010, 1023})
        EXPECT_EQ(*ClassColours(row), ColourTable::FromStored(tables->Entry(row, SchemeGrey))) << row;
    // This compares addresses: the application must point at the shared table itself, not at a
    // copy with equal colours.
    EXPECT_EQ(App->Colours, &GraphicsAppColours);
}

TEST_F(StartUpTest, LaterColourSwitchesWinAndOtherParametersAreLeftAlone)
{
    Args({"-mono", "COLOR", "something", "/Mono"});
    Start();
    EXPECT_EQ(ColourScheme, SchemeMonochrome);
    // The unknown word "something" must not switch on a demo mode either.
    EXPECT_EQ(App->DemoMode, KitApplication::DemoOff);
}

TEST_F(StartUpTest, WithoutASwitchTheVgaModeGivesColour)
{
    Start();
    EXPECT_EQ(VideoMode, 0x12);
    EXPECT_EQ(ColourScheme, SchemeColour);
    const auto tables = GetResourceAs<ColourTables>("Palettes");
    ASSERT_TRUE(tables);
    EXPECT_EQ(DialogColours, ColourTable::FromStored(tables->Entry(1006, SchemeColour)));
    // Rows the program copies itself are left to it.
    EXPECT_EQ(StatusLineColours, DefaultColours(1011));
}

TEST_F(StartUpTest, GraphicModeSwitchAsksForThatModeOfTheAdapter)
{
    // Both spellings must end in mode 1; the second shows that the trailing 2 is ignored on the
    // whole way from the parameter to the adapter.
    for (const char* parameter : {"-GRAPHICMODE1", "GRAPHICMODE12"}) {
        SCOPED_TRACE(parameter);
        // Each parameter gets a fresh application, so the second start takes nothing over from the
        // first.
        NewApp();
        Args({parameter});
        Start();
        EXPECT_EQ(App->GraphMode, 1);
        EXPECT_EQ(Gfx().GetGraphMode(), 1);
        // Rectangles include their right and bottom edges, so 640 by 350 pixels end at 639 and
        // 349.
        EXPECT_EQ(App->Bounds, Rect(0, 0, 639, 349));
        EXPECT_EQ(ScreenRect, Rect(0, 0, 639, 349));
        EXPECT_EQ(VideoMode, 0x10);
    }
}

TEST_F(StartUpTest, ScreenIsLaidOutBetweenMenuBarAndStatusLine)
{
    Start();
    EXPECT_EQ(App->Bounds, Rect(0, 0, 639, 479));
    // The assertion ends the test here if a view is missing, before the pointers are followed
    // below.
    ASSERT_TRUE(TheDesktop && TheMenuBar && TheStatusLine);
    EXPECT_EQ(TheDesktop->Bounds, Rect(1, 21, 638, 458));
    EXPECT_EQ(TheStatusLine->Bounds, Rect(3, 460, 636, 476));
    EXPECT_EQ(TheMenuBar->Bounds, Rect(3, 3, 470, 19));
    // The desktop is in front and current; the menu bar and status line follow.
    EXPECT_EQ(App->First(), TheDesktop);
    // Positions count from 1, the desktop being the first.
    EXPECT_EQ(App->At(2), TheMenuBar);
    EXPECT_EQ(App->At(3), TheStatusLine);
    EXPECT_EQ(App->Current, TheDesktop);
}

TEST_F(StartUpTest, EgaAdapterGivesA350LineScreen)
{
    // The variable has to be set before Start, which is where the adapter is chosen.
    setenv("VEL52_ADAPTER", "EGA", 1);
    Start();
    EXPECT_EQ(GraphicsDriver, Bgi::Ega);
    EXPECT_EQ(VideoMode, 0x10);
    EXPECT_EQ(ColourScheme, SchemeColour);
    EXPECT_EQ(App->Bounds, Rect(0, 0, 639, 349));
    // The screen is 130 lines shorter than on VGA, so the lower edges move up by that much (458 to
    // 328, 460 to 330, 476 to 346) while the desktop's top stays at 21.
    EXPECT_EQ(TheDesktop->Bounds, Rect(1, 21, 638, 328));
    EXPECT_EQ(TheStatusLine->Bounds, Rect(3, 330, 636, 346));
}

TEST_F(StartUpTest, ServicesAreInstalledWhileTheApplicationLives)
{
    // The address is taken before Start, so the test can tell that the interface was replaced and
    // later that the very same one came back.
    UserInterface* before = &User();
    Start();
    EXPECT_TRUE(HasSystemErrorFunction());
    EXPECT_NE(&User(), before);
    EXPECT_EQ(DialogHost(), TheDesktop);
    EXPECT_EQ(TheApplication, App.get());
    EXPECT_TRUE(Events().PointerVisible());
    // Destroying the application must undo what starting it installed: the earlier interface
    // returns, the global pointers become null and graphics mode ends.
    App.reset();
    EXPECT_FALSE(HasSystemErrorFunction());
    EXPECT_EQ(&User(), before);
    EXPECT_EQ(TheApplication, nullptr);
    EXPECT_EQ(TheDesktop, nullptr);
    EXPECT_EQ(TheMenuBar, nullptr);
    EXPECT_EQ(TheStatusLine, nullptr);
    EXPECT_FALSE(Gfx().Active());
}

TEST_F(StartUpTest, RunPaintsTheScreenAndCallsStartUpOnceBeforeTheFirstEvent)
{
    int startUps = 0;
    // Starts at -1, so a callback that never ran cannot pass for one that ran at idle count 0.
    int idleAtStartUp = -1;
    App->OnStartUp = [&] {
        ++startUps;
        idleAtStartUp = App->IdleCalls;
        // Painted: the white frame one pixel in, the face in the application's colour 1.
        EXPECT_EQ(Pixel(1, 240), 15);
        EXPECT_EQ(Pixel(0, 240), 0);
        EXPECT_EQ(Pixel(320, 240), GraphicsAppColours[1]);
    };
    App->Pass(3);
    RunApp();
    EXPECT_EQ(startUps, 1);
    EXPECT_EQ(idleAtStartUp, 0);
}

// --- ending -----------------------------------------------------------------------------

TEST_F(StartUpTest, ExitCodeIsTheEndingCommandLessOne)
{
    struct Case {
        std::function<void(TestApp&)> script;
        int code;
        const char* what;
    };
    // The code is the command less one, so the cases expecting 0 end with command 1 and those
    // expecting 1 with command 2.
    const Case cases[] = {
        {[](TestApp& app) {
             // The step runs later, inside RunApp, and holds the application by reference; the
             // application must therefore outlive the run.
             app.Step([&app] {
                 Event e = Event::ForCommand(CmQuit);
                 app.PutEvent(e);
             });
         },
         0, "CmQuit"},
        {[](TestApp& app) {
             app.Step([&app] {
                 Event e = Event::ForCommand(CmQuitKey);
                 app.PutEvent(e);
             });
         },
         1, "CmQuitKey"},
        {[](TestApp& app) { app.Key(KbAltX, ShiftAlt); }, 1, "Alt-X"},
        // File > Exit from the kit's menu: F10, the File box opens with Enter, then x.
        {[](TestApp& app) {
             app.Key(KbF10);
             app.Key(KbEnter);
             app.Key('x');
         },
         0, "File, Exit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A run uses up its application and its script, so every case begins with a new one.
        NewApp();
        c.script(*App);
        // What is left after the command would end the run with CmQuit (0).
        App->Pass(0);
        EXPECT_EQ(RunApp(), c.code);
        // A script that merely runs out also gives 0, so the code alone proves little for the
        // cases that expect 0. The idle count shows that the command itself ended the run.
        EXPECT_LE(App->IdleAfterScript, 1);
    }
}

// The middle step checks that F10 really opened the menu before Alt-X arrives; otherwise this
// would only repeat the plain Alt-X case. Afterwards the menu must be inactive and no modal level
// may remain on the desktop.
TEST_F(StartUpTest, AltXInAnOpenMenuEndsTheMenuAndTheProgram)
{
    App->Key(KbF10);
    App->Step([] { EXPECT_TRUE(TheMenuBar->Active); });
    App->Key(KbAltX, ShiftAlt);
    EXPECT_EQ(RunApp(), 1);
    EXPECT_FALSE(TheMenuBar->Active);
    EXPECT_EQ(TheDesktop->ModalDepth, 0);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
