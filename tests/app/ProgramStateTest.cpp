// The buffer window's placement and the program state's window references.
#include "tests/app/ProgramFixture.h"

#include "app/ChipWindow.h"
#include "config/Config.h"
#include "kit/Desktop.h"

namespace {

// Adds nothing to ProgramTest, but gives these cases their own suite name; several of them change
// or read program-wide objects such as Config, TheProgramState() and TheDesktop.
class ProgramStateTest : public ProgramTest {};

TEST_F(ProgramStateTest, TheProgramsLinkTalksOnTheConfiguredPort)
{
    Config.ComPort = 1;
    EXPECT_EQ(ProgramLink().Line.PortName(), "COM1");
    // ProgramLink() is called again after the change, so a port name fixed by the first call would
    // fail here.
    Config.ComPort = 2;
    EXPECT_EQ(ProgramLink().Line.PortName(), "COM2");
}

TEST_F(ProgramStateTest, TheBufferWindowTakesTheLower350PixelsOfATallScreen)
{
    // Desktop of a 640 x 480 screen with menu bar and status line.
    const Rect desktop(1, 21, 638, 458);
    const Rect bounds = BufferWindowBoundsIn(desktop, 479);
    // The outer top is 479 - 350 = 129 on the screen, 108 within the desktop, and the shrink makes
    // it 109.
    EXPECT_EQ(bounds, Rect(2, 109, 637, 436));
    // Inserted into the desktop it spans the whole width over the lower part.
    EXPECT_EQ(bounds.Moved(desktop.AX, desktop.AY), Rect(3, 130, 638, 457));
}

TEST_F(ProgramStateTest, OnOtherScreensTheBufferWindowIs270PixelsTallBeforeTheShrink)
{
    const Rect desktop(1, 21, 638, 328); // 640 x 350
    const Rect bounds = BufferWindowBoundsIn(desktop, 349);
    EXPECT_EQ(bounds, Rect(2, 59, 637, 306));
    // The bottom counts from the screen's top, the top from the desktop's: 328 - 58 = 270.
    EXPECT_EQ((bounds.BY + desktop.AY + 1) - (bounds.AY - 1), 270);
}

TEST_F(ProgramStateTest, AShortDesktopStartsTheBufferWindowAtOne)
{
    const Rect desktop(1, 21, 638, 178); // 640 x 200
    // 178 - 270 is negative, so the top is held at 1 and shrunk to 2.
    EXPECT_EQ(BufferWindowBoundsIn(desktop, 199), Rect(2, 2, 637, 156));
}

TEST_F(ProgramStateTest, MouseSpeedFollowsThePreference)
{
    EXPECT_EQ(MouseDivisorFor(true), 4);
    EXPECT_EQ(MouseDivisorFor(false), 8);
}

TEST_F(ProgramStateTest, AWindowTheDesktopClosedIsForgotten)
{
    ProgramState& state = TheProgramState();
    Window* chip = TheDesktop->InsertWindow(state.CreateProcessorWindow("AT89C51"));
    // A null window would pass both pointer comparisons below.
    ASSERT_NE(chip, nullptr);
    state.SetProcessorWindow(chip);
    EXPECT_EQ(state.ProcessorWindow(), chip);
    // The desktop closes it without a call to the state, which must still drop its reference.
    ASSERT_TRUE(TheDesktop->CloseWindowByTitle("Selected processor :"));
    EXPECT_EQ(state.ProcessorWindow(), nullptr);
}

TEST_F(ProgramStateTest, MenuOnAltReachesTheApplicationsSwitch)
{
    ProgramState& state = TheProgramState();
    std::vector<bool> seen;
    state.MenuOnAltSwitch = [&](bool on) { seen.push_back(on); };
    state.SetMenuOnAlt(true);
    state.SetMenuOnAlt(false);
    // The lambda refers to the local vector, so it must not outlive this test.
    state.MenuOnAltSwitch = nullptr;
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

} // namespace
