// The processor window: its place, its chip drawing, and that it never takes the
// focus or an event.
#include "tests/app/AppCommandFixture.h"

#include "app/ChipWindow.h"
#include "kit/Desktop.h"
#include "kit/ScaledText.h"

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

class ProcessorWindow : public AppCommandTest {
protected:
    void SetUp() override
    {
        AppCommandTest::SetUp();
        // The desktop where the application puts it on a 640 x 480 screen.
        TheDesktop->Bounds = Rect(1, 21, 638, 458);
    }

    ChipWindow* Open(const std::string& name)
    {
        ChipWindow* window = TheDesktop->InsertWindow(MakeProcessorWindow(name));
        EXPECT_NE(window, nullptr);
        return window;
    }
};

TEST_F(ProcessorWindow, StandsRightOfTheToolbarNamingTheProcessor)
{
    ChipWindow* window = Open("AT89C2051");
    EXPECT_EQ(window->Bounds, Rect(421, 22, 629, 72));
    EXPECT_EQ(window->Title, "Selected processor :");
    EXPECT_EQ(window->Label->Text, "     AT89C2051");
    EXPECT_EQ(window->Flags, Window::Movable) << "no close box, no zoom, no resizing";
    EXPECT_FALSE(window->HasOption(View::Selectable));
    Snapshot("chip-window");
}

TEST_F(ProcessorWindow, IsDrawnAsAChipWithEighteenPinsOnEachSide)
{
    ChipWindow* window = Open("AT89C51");
    const Point a = window->Bounds.A();
    const Point b = window->Bounds.B();
    const int pin = window->GetColor(3);
    const int shade = window->GetColor(10);
    for (int i = 0; i < ChipWindow::PinCount; ++i) {
        const int x = a.X + 10 + 11 * i;
        EXPECT_EQ(Pixel(x, a.Y + 4), pin) << "upper pin " << i;
        EXPECT_EQ(Pixel(x, b.Y - 1), pin) << "lower pin " << i;
        EXPECT_EQ(Pixel(x + 2, a.Y + 4), shade) << "upper highlight " << i;
        EXPECT_EQ(Pixel(x + 2, b.Y - 1), shade) << "lower highlight " << i;
    }
    // The notch at the left end.
    EXPECT_EQ(Pixel(a.X + 2, a.Y + 31), window->GetColor(9));
    EXPECT_EQ(Pixel(a.X + 2, a.Y + 22), shade);
    EXPECT_EQ(Pixel(a.X + 9, a.Y + 27), shade) << "the half circle's far point";
    // The body stands higher than the window: the lower pins stand out below it on
    // the desktop's background.
    EXPECT_EQ(Pixel(a.X + 40, b.Y - 1), 0);
    EXPECT_EQ(Pixel(a.X + 40, a.Y - 4), window->GetColor(1)) << "the body's top, above the bounds";
    // The strip above the bounds holds no pin: a window covering the desktop leaves
    // it in view, over the menu bar's row.
    EXPECT_NE(pin, window->GetColor(2)) << "the pins must be told from the title";
    for (int y = a.Y - ChipWindow::BodyLift; y < a.Y; ++y) {
        for (int i = 0; i < ChipWindow::PinCount; ++i) {
            const int x = a.X + 10 + 11 * i;
            EXPECT_NE(Pixel(x, y), pin) << "pin " << i << " in row " << y - a.Y;
            EXPECT_NE(Pixel(x + 2, y), shade) << "highlight " << i << " in row " << y - a.Y;
        }
    }
}

TEST_F(ProcessorWindow, ClosingItPutsBackEveryPixelItCovered)
{
    PaintPattern();
    const std::vector<uint8_t> before = ScreenPixels();
    Open("AT89LV52");
    EXPECT_NE(ScreenPixels(), before);
    ASSERT_TRUE(TheDesktop->CloseWindowByTitle("Selected processor :"));
    EXPECT_EQ(ScreenPixels(), before);
}

TEST_F(ProcessorWindow, IgnoresEventsAndNeverTakesTheFocus)
{
    ChipWindow* window = Open("AT89C51");
    Event press = Event::ForMouse(EvMouseDown, 1, 500, 40);
    window->HandleEvent(press);
    EXPECT_EQ(press.What, EvMouseDown) << "the click goes on to the application";
    Event key = Event::ForKey(KbEsc);
    window->HandleEvent(key);
    EXPECT_EQ(key.What, EvKeyDown);
    EXPECT_FALSE(window->IsSelected()) << "also as the desktop's only window";
}

TEST_F(ProcessorWindow, TheLongestNameStaysOnTheBody)
{
    ChipWindow* window = Open("AT89C2051");
    // No pixel of the name's colour right of the body's last column.
    const int text = window->GetColor(2);
    int rightmost = 0;
    for (int y = window->Label->Bounds.AY; y < window->Label->Bounds.BY; ++y)
        for (int x = window->Bounds.AX; x <= window->Bounds.BX; ++x)
            if (Pixel(x, y) == text)
                rightmost = std::max(rightmost, x);
    EXPECT_GT(rightmost, window->Bounds.AX + 100);
    EXPECT_LT(rightmost, window->Bounds.BX - 3);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
