// The application's state: the buffer window's placement, the window references,
// the chosen port and the settings that act at once.
#include "tests/app/AppCommandFixture.h"
#include "tests/app/FullDisk.h"

#include "app/ChipWindow.h"
#include "buffer/DumpFile.h"
#include "config/Config.h"
#include "kit/Desktop.h"
#include "windows/TextViewer.h"

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

class AppStateTest : public AppCommandTest {};

TEST_F(AppStateTest, TheLinkTalksOnThePortLastChosen)
{
    AppState& state = TheAppState();
    state.ChoosePort(2);
    EXPECT_EQ(state.Link().Line.PortName(), "COM2");
    EXPECT_EQ(Config.ComPort, 2);
    Config.ComPort = 1; // a field changed alone is no choice: the link stays
    EXPECT_EQ(state.Link().Line.PortName(), "COM2");
    state.ChoosePort(1);
    EXPECT_EQ(state.Link().Line.PortName(), "COM1");
}

// The one step that shows the buffer: the window raised, then reloaded under the
// title; when BUFFER.TMP cannot be written the buffer goes back to what the
// window shows and the user reads the one message.
TEST_F(AppStateTest, ShowingTheBufferRaisesItsWindowOrPutsTheOldBufferBack)
{
    AppState& state = TheAppState();
    ASSERT_TRUE(state.ShowBuffer("B U F F E R", TheBuffer()));
    ListingWindow* window = state.BufferWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(TheDesktop->InsertWindow(std::make_unique<Window>(Rect(0, 100, 300, 300), "Above")));

    const BufferImage before = TheBuffer();
    const std::string dump = ReadFile(BufferDumpName);
    TheBuffer().fill(0x5A);
    AnswerMessage();
    {
        FullDisk full;
        ASSERT_TRUE(full.Active);
        EXPECT_FALSE(state.ShowBuffer("P R O C E S S O R", before));
    }
    EXPECT_EQ(Messages, std::vector<std::string>{AppState::BufferDumpFailedText});
    EXPECT_TRUE(TheBuffer() == before);
    EXPECT_EQ(ReadFile(BufferDumpName), dump);
    EXPECT_EQ(window->Title, "B U F F E R");
    EXPECT_EQ(TheDesktop->TopWindow()->Title, "Above") << "a failed show raises nothing";

    TheBuffer().fill(0x5A);
    ASSERT_TRUE(state.ShowBuffer("P R O C E S S O R", before));
    EXPECT_EQ(TheDesktop->TopWindow(), window);
    EXPECT_EQ(window->Title, "P R O C E S S O R");
    EXPECT_EQ(window->Viewer->Lines->GetLine(1), DumpLine(TheBuffer().data(), 0));
}

TEST_F(AppStateTest, TheBufferWindowTakesTheLower350PixelsOfATallScreen)
{
    // Desktop of a 640 x 480 screen with menu bar and status line.
    const Rect desktop(1, 21, 638, 458);
    const Rect bounds = BufferWindowBoundsIn(desktop, 479);
    EXPECT_EQ(bounds, Rect(2, 109, 637, 436));
    // Inserted into the desktop it spans the whole width over the lower part.
    EXPECT_EQ(bounds.Moved(desktop.AX, desktop.AY), Rect(3, 130, 638, 457));
}

TEST_F(AppStateTest, OnOtherScreensTheBufferWindowIs270PixelsTallBeforeTheShrink)
{
    const Rect desktop(1, 21, 638, 328); // 640 x 350
    const Rect bounds = BufferWindowBoundsIn(desktop, 349);
    EXPECT_EQ(bounds, Rect(2, 59, 637, 306));
    EXPECT_EQ((bounds.BY + desktop.AY + 1) - (bounds.AY - 1), 270);
}

TEST_F(AppStateTest, AShortDesktopStartsTheBufferWindowAtOne)
{
    const Rect desktop(1, 21, 638, 178); // 640 x 200
    EXPECT_EQ(BufferWindowBoundsIn(desktop, 199), Rect(2, 2, 637, 156));
}

TEST_F(AppStateTest, MouseSpeedFollowsThePreference)
{
    EXPECT_EQ(MouseDivisorFor(true), 4);
    EXPECT_EQ(MouseDivisorFor(false), 8);
}

TEST_F(AppStateTest, AWindowTheDesktopClosedIsForgotten)
{
    AppState& state = TheAppState();
    state.ShowProcessorWindow("AT89C51");
    Window* chip = state.ProcessorWindow();
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(TheDesktop->TopWindow(), chip);
    ASSERT_TRUE(TheDesktop->CloseWindowByTitle("Selected processor :"));
    EXPECT_EQ(state.ProcessorWindow(), nullptr);
}

TEST_F(AppStateTest, MenuOnAltReachesTheApplicationsSwitch)
{
    AppState& state = TheAppState();
    std::vector<bool> seen;
    state.MenuOnAltSwitch = [&](bool on) { seen.push_back(on); };
    state.SetMenuOnAlt(true);
    state.SetMenuOnAlt(false);
    state.MenuOnAltSwitch = nullptr;
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
