// The event driver: the key queue, the ring of mouse button changes, the mouse
// events made from it, the pointer count, the speed and the wait on the clock.
#include "platform/display/EventDriver.h"
#include "platform/Clock.h"
#include "platform/display/Display.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// Feeds keys, mouse states and wake requests into the event driver and checks the events and waits
// that come out. Mouse input is given as the state of buttons and position; the driver turns the
// differences into press, release, move and auto-repeat events when it is polled. Most tests run
// on a virtual clock, so delays are exact and a wait moves the clock instead of sleeping. The
// display tests further down attach a recording display and use no virtual clock.
class EventDriverTest : public ::testing::Test {
protected:
    void SetUp() override { SetClock(&clock); }
    void TearDown() override { SetClock(nullptr); }

    std::vector<MouseRecord> DrainMouse()
    {
        std::vector<MouseRecord> records;
        MouseRecord r;
        // The bound of 100 ends the loop if the driver should ever report events without end, so a
        // test fails instead of hanging.
        while (records.size() < 100 && driver.GetMouse(r))
            records.push_back(r);
        return records;
    }

    // Ten hours after midnight, far enough from the day's end that the tick counts compared in
    // these tests do not start over.
    VirtualClock clock{10ull * 3600 * 1000};
    EventDriver driver;
};

TEST_F(EventDriverTest, KeysComeInOrderWithTheirShiftBytes)
{
    driver.InjectKey(0x1E61);
    driver.InjectKey(0x2D00, ShiftAlt);
    uint16_t code = 0;
    // Starts as a value no key here carries, so the 0 expected below shows that the shift byte was
    // written.
    uint8_t shift = 0xFF;
    // Looking leaves the key in the queue: the GetKey that follows returns the same one.
    ASSERT_TRUE(driver.PeekKey(code, shift));
    EXPECT_EQ(code, 0x1E61);
    ASSERT_TRUE(driver.GetKey(code, shift));
    EXPECT_EQ(code, 0x1E61);
    EXPECT_EQ(shift, 0);
    ASSERT_TRUE(driver.GetKey(code, shift));
    EXPECT_EQ(code, 0x2D00);
    EXPECT_EQ(shift, ShiftAlt);
    EXPECT_FALSE(driver.GetKey(code, shift));
}

TEST_F(EventDriverTest, RemoveKeyTakesOneKeyAndKeepsTheOthers)
{
    for (uint16_t c : {0x1E61, 0x011B, 0x3062, 0x011B})
        driver.InjectKey(c);
    // The code is queued twice and only the first is taken; the second keeps its place behind
    // 0x3062. A code that is not queued gives false and changes nothing.
    EXPECT_TRUE(driver.RemoveKey(0x011B));
    EXPECT_FALSE(driver.RemoveKey(0x4400));
    std::vector<uint16_t> left;
    uint16_t code;
    uint8_t shift;
    while (driver.GetKey(code, shift))
        left.push_back(code);
    EXPECT_EQ(left, (std::vector<uint16_t>{0x1E61, 0x3062, 0x011B}));
}

TEST_F(EventDriverTest, KeyboardFeedDropsKeysBeyondItsBuffer)
{
    // Eight keys more than the buffer holds. They are refused without an error, so only the count
    // afterwards shows the loss.
    for (int i = 0; i < EventDriver::KeyBufferSize + 8; ++i)
        driver.FeedKey(static_cast<uint16_t>(0x1E61), 0);
    int count = 0;
    uint16_t code;
    uint8_t shift;
    while (driver.GetKey(code, shift))
        ++count;
    EXPECT_EQ(count, EventDriver::KeyBufferSize);
    driver.FeedKey(0x011B, 0);
    driver.FlushKeyboard();
    EXPECT_FALSE(driver.InputPending());
}

TEST_F(EventDriverTest, PressAndReleaseCarryTheirRingStamps)
{
    // Puts the pointer at the spot with no button down and discards what that reports, so that
    // only the press and the release are left to count.
    driver.InjectMouse(0, 100, 50);
    DrainMouse();
    uint32_t pressTicks = BiosTicksNow();
    driver.InjectMouse(1, 100, 50);
    clock.Advance(1000);
    uint32_t releaseTicks = BiosTicksNow();
    driver.InjectMouse(0, 100, 50);
    // Time passes between the release and the poll, so a driver that stamped events when they are
    // read would give ticks that are too late.
    clock.Advance(1000);
    std::vector<MouseRecord> events = DrainMouse();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].What, EvMouseDown);
    EXPECT_EQ(events[0].Buttons, 1);
    EXPECT_EQ(events[0].Ticks, pressTicks);
    EXPECT_EQ(events[1].What, EvMouseUp);
    EXPECT_EQ(events[1].Buttons, 0);
    EXPECT_EQ(events[1].Ticks, releaseTicks);
    // One second is about 18.2 ticks, so the whole ticks between two moments can be 18 or 19
    // depending on where the second starts. The expected value is worked out from the same two
    // moments.
    EXPECT_EQ(releaseTicks - pressTicks, TicksFromMs(10ull * 3600 * 1000 + 1000) - TicksFromMs(10ull * 3600 * 1000));
}

TEST_F(EventDriverTest, FullRingDropsNewChanges)
{
    // 20 changes (10 clicks) before the program looks: the ring keeps 16.
    for (int i = 0; i < 10; ++i) {
        // Every click has its own X, which shows which ones survived: change i belongs to click i
        // / 2, so the 16 kept are clicks 0 to 7, at X 10 to 17.
        driver.InjectMouse(1, 10 + i, 10);
        clock.Advance(100);
        driver.InjectMouse(0, 10 + i, 10);
        clock.Advance(100);
    }
    std::vector<MouseRecord> events = DrainMouse();
    std::vector<MouseRecord> changes;
    for (const MouseRecord& r : events)
        if (r.What == EvMouseDown || r.What == EvMouseUp)
            changes.push_back(r);
    ASSERT_EQ(changes.size(), static_cast<size_t>(EventDriver::MouseRingSize));
    for (size_t i = 0; i < changes.size(); ++i) {
        EXPECT_EQ(changes[i].What, i % 2 == 0 ? EvMouseDown : EvMouseUp) << i;
        EXPECT_EQ(changes[i].X, 10 + static_cast<int>(i / 2)) << i;
    }
    EXPECT_LT(changes[0].Ticks, changes[15].Ticks);
    // The position moved on after the last kept change: one move reports it.
    ASSERT_EQ(events.size(), changes.size() + 1);
    EXPECT_EQ(events.back().What, EvMouseMove);
    // The last click was at 10 + 9 = 19, two beyond the last one kept, and the move carries the
    // position as it is now.
    EXPECT_EQ(events.back().X, 19);
}

TEST_F(EventDriverTest, ReleaseLostToAFullRingIsReportedFromTheButtonsNow)
{
    // 15 changes end pressed, the 16th adds the right button; the releases after
    // it find the ring full. Without a report of them the left button would be held
    // for ever (auto-repeat, drags that never end).
    for (int i = 0; i < 7; ++i) {
        driver.InjectMouse(1, 5, 5);
        driver.InjectMouse(0, 5, 5);
    }
    driver.InjectMouse(1, 5, 5);
    driver.InjectMouse(3, 5, 5);
    driver.InjectMouse(1, 5, 5); // dropped
    driver.InjectMouse(0, 5, 5); // dropped
    std::vector<MouseRecord> events = DrainMouse();
    // The 16 kept in the ring and one more, made by comparing the last reported buttons with those
    // held now. The two lost releases come out as a single one with no button down.
    ASSERT_EQ(events.size(), 17u);
    EXPECT_EQ(events[15].What, EvMouseDown);
    // The buttons are a bit mask: 1 for the left one and 3 for both.
    EXPECT_EQ(events[15].Buttons, 3);
    EXPECT_EQ(events[16].What, EvMouseUp);
    EXPECT_EQ(events[16].Buttons, 0);
    clock.Advance(5000);
    EXPECT_TRUE(DrainMouse().empty()) << "no auto-repeat once released";
}

TEST_F(EventDriverTest, PressThenMoveThenAutoRepeatWhileHeld)
{
    driver.InjectMouse(0, 10, 10);
    DrainMouse();
    driver.InjectMouse(1, 10, 10);
    // The buttons are the same and only the place differs, so this is reported as a move. The
    // press keeps the position it was made at, X 10.
    driver.InjectMouse(1, 20, 25);
    std::vector<MouseRecord> events = DrainMouse();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].What, EvMouseDown);
    EXPECT_EQ(events[0].X, 10);
    EXPECT_EQ(events[1].What, EvMouseMove);
    EXPECT_EQ(events[1].X, 20);
    EXPECT_EQ(events[1].Y, 25);
    EXPECT_EQ(events[1].Buttons, 1);

    // The first repeat comes 500 ms after the press and the next one 55 ms later. Each limit is
    // tried one millisecond early, which must give nothing, and then exactly.
    clock.Advance(499);
    EXPECT_TRUE(DrainMouse().empty());
    clock.Advance(1);
    events = DrainMouse();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].What, EvMouseAuto);
    EXPECT_EQ(events[0].Buttons, 1);
    clock.Advance(54);
    EXPECT_TRUE(DrainMouse().empty());
    clock.Advance(1);
    ASSERT_EQ(DrainMouse().size(), 1u);
    // A late poll gets one auto-repeat, not a burst.
    clock.Advance(1000);
    // The delay has run out many times over by now, but the next repeat is counted from this poll.
    EXPECT_EQ(DrainMouse().size(), 1u);

    driver.InjectMouse(0, 20, 25);
    events = DrainMouse();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].What, EvMouseUp);
    clock.Advance(1000);
    // The release ends the repeats, however long the program waits afterwards.
    EXPECT_TRUE(DrainMouse().empty());
}

TEST_F(EventDriverTest, SecondQuickPressOnTheSameSpotIsADoubleClick)
{
    driver.InjectMouse(1, 30, 30);
    driver.InjectMouse(0, 30, 30);
    clock.Advance(200);
    // 200 ms after the first press and one pixel beside it, which still counts as the same spot.
    driver.InjectMouse(1, 31, 30);
    driver.InjectMouse(0, 31, 30);
    clock.Advance(1000);
    driver.InjectMouse(1, 31, 30); // too late
    std::vector<MouseRecord> downs;
    // All the presses are read in one go at the end, so a double click has to be judged by the
    // times kept with the changes and not by when they are polled.
    for (const MouseRecord& r : DrainMouse())
        if (r.What == EvMouseDown)
            downs.push_back(r);
    ASSERT_EQ(downs.size(), 3u);
    EXPECT_FALSE(downs[0].Double);
    EXPECT_TRUE(downs[1].Double);
    EXPECT_FALSE(downs[2].Double);
}

TEST_F(EventDriverTest, PositionStaysInsideTheRanges)
{
    driver.SetRangeX(0, 634);
    driver.SetRangeY(0, 472);
    // Outside both ranges: X is held at 634 and Y at 0.
    driver.InjectMouse(0, 700, -5);
    EXPECT_EQ(driver.MouseX(), 634);
    EXPECT_EQ(driver.MouseY(), 0);
    driver.SetPointerPosition(320, 240);
    EXPECT_EQ(driver.MouseX(), 320);
    EXPECT_EQ(driver.MouseY(), 240);
    // The program moving the pointer is no motion of the user's.
    MouseRecord r;
    // An event for the injected position may still be waiting; what must not appear is one at X
    // 320, where the program itself put the pointer.
    while (driver.GetMouse(r))
        EXPECT_NE(r.X, 320);
    // Taken as 300 to 400, so the pointer at 320 is inside and stays.
    driver.SetRangeX(400, 300); // given the wrong way round, as the mouse driver takes it
    EXPECT_EQ(driver.MouseX(), 320);
    // A range that no longer holds the pointer moves it at once, to the nearer end.
    driver.SetRangeX(330, 400);
    EXPECT_EQ(driver.MouseX(), 330);
}

TEST_F(EventDriverTest, MickeysScaleRelativeMotion)
{
    driver.SetPointerPosition(100, 100);
    // The two numbers are mickeys for eight pixels, across and down. Ten mickeys each way give 10
    // * 8 / 8 = 10 pixels across and 10 * 8 / 16 = 5 down.
    driver.SetMickeys(8, 16); // normal speed
    driver.InjectMouseMotion(10, 10);
    EXPECT_EQ(driver.MouseX(), 110);
    EXPECT_EQ(driver.MouseY(), 105);
    driver.SetMickeys(4, 8); // fast: two pixels a mickey
    driver.InjectMouseMotion(10, -10);
    EXPECT_EQ(driver.MouseX(), 130);
    EXPECT_EQ(driver.MouseY(), 95);
    // Motion below a pixel adds up.
    driver.SetMickeys(8, 16);
    // Each step is half a pixel and must be kept as a remainder; rounding every step by itself
    // would lose the motion or double it. Together they move Y from 95 to 96.
    driver.InjectMouseMotion(0, 1);
    driver.InjectMouseMotion(0, 1);
    EXPECT_EQ(driver.MouseY(), 96);
    int h = 0, v = 0;
    driver.GetMickeys(h, v);
    EXPECT_EQ(h, 8);
    EXPECT_EQ(v, 16);
}

TEST_F(EventDriverTest, PointerHideAndShowAreCounted)
{
    EXPECT_FALSE(driver.PointerVisible()) << "hidden until shown, as after a mouse reset";
    driver.ShowPointer();
    EXPECT_TRUE(driver.PointerVisible());
    // The count stays at zero. If the extra show were saved up, the hides below would come out one
    // short.
    driver.ShowPointer(); // never above visible
    EXPECT_EQ(driver.PointerHideCount(), 0);
    driver.HidePointer();
    driver.HidePointer();
    // Two hides and one show leave the count at one, so every hide needs its own show before the
    // pointer comes back.
    driver.ShowPointer();
    EXPECT_FALSE(driver.PointerVisible());
    EXPECT_EQ(driver.PointerHideCount(), 1);
    driver.ShowPointer();
    EXPECT_TRUE(driver.PointerVisible());
    driver.SetPointerShape(PointerShape::Hourglass);
    EXPECT_EQ(driver.CurrentPointerShape(), PointerShape::Hourglass);
}

TEST_F(EventDriverTest, WaitWithTheVirtualClockReturnsAtTheScheduledWake)
{
    uint64_t start = clock.NowMs();
    driver.ScheduleWake(500);
    driver.ScheduleWake(275); // the earliest request wins
    driver.ScheduleWake(900);
    // There is no input, so the wait moves the virtual clock on to the earliest request by itself.
    driver.Wait();
    EXPECT_EQ(clock.NowMs(), start + 275);
    // The request is used up; a new one counts from now.
    driver.ScheduleWake(275);
    driver.Wait();
    // The first wait also dropped the later requests: had the one for 500 stayed, this wait would
    // have ended at start + 500.
    EXPECT_EQ(clock.NowMs(), start + 550);
}

TEST_F(EventDriverTest, WaitReturnsAtOnceWhenInputIsPending)
{
    uint64_t start = clock.NowMs();
    driver.InjectKey(0x011B);
    driver.ScheduleWake(1000);
    driver.Wait();
    // The clock did not move although a wake was due in a second, and the key is still queued:
    // waiting takes no input.
    EXPECT_EQ(clock.NowMs(), start);
    EXPECT_TRUE(driver.InputPending());
}

TEST_F(EventDriverTest, ShiftChangeEndsAWait)
{
    // A lone Alt press and release is no event, but the application looks at it.
    uint64_t start = clock.NowMs();
    // A change of the shift state is kept until a wait has returned for it, so it counts even when
    // it comes before the wait. It ends one wait only; the second runs its full time.
    driver.SetShiftState(ShiftAlt);
    driver.ScheduleWake(1000);
    driver.Wait();
    EXPECT_EQ(clock.NowMs(), start);
    EXPECT_EQ(driver.ShiftState(), ShiftAlt);
    driver.ScheduleWake(1000);
    driver.Wait(); // nothing new: waits for the wake
    EXPECT_EQ(clock.NowMs(), start + 1000);
}

TEST_F(EventDriverTest, HeldButtonWakesAWaitForItsAutoRepeat)
{
    driver.InjectMouse(1, 10, 10);
    MouseRecord r;
    // Reading the press starts the hold. No wake is asked for, so the driver has to work out the
    // end of the wait from its own auto-repeat time.
    ASSERT_TRUE(driver.GetMouse(r));
    uint64_t start = clock.NowMs();
    driver.Wait();
    EXPECT_EQ(clock.NowMs(), start + 500);
    ASSERT_TRUE(driver.GetMouse(r));
    EXPECT_EQ(r.What, EvMouseAuto);
}

TEST_F(EventDriverTest, WaitWithoutRequestBlocksUntilInputFromAnotherThread)
{
    std::thread feeder([this] {
        // This sleep is in real time and gives the other thread a chance to be blocked in Wait. If
        // the key comes first, Wait finds it pending and returns, so the test does not depend on
        // which is quicker.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        driver.InjectKey(0x1C0D);
    });
    driver.Wait();
    feeder.join();
    uint16_t code = 0;
    uint8_t shift = 0;
    ASSERT_TRUE(driver.GetKey(code, shift));
    EXPECT_EQ(code, 0x1C0D);
}

TEST_F(EventDriverTest, QuitRequestQueuesAltX)
{
    EXPECT_EQ(driver.QuitRequested(), QuitReason::None);
    // Leaving goes through the key queue: the program gets Alt-X as if it had been typed and can
    // read the reason separately.
    driver.RequestQuit(QuitReason::WindowClosed);
    EXPECT_EQ(driver.QuitRequested(), QuitReason::WindowClosed);
    uint16_t code = 0;
    uint8_t shift = 0;
    ASSERT_TRUE(driver.GetKey(code, shift));
    EXPECT_EQ(code, 0x2D00);
    EXPECT_EQ(shift, ShiftAlt);
    driver.RequestQuit(QuitReason::Signal); // a signal outranks a closed window
    EXPECT_EQ(driver.QuitRequested(), QuitReason::Signal);
    // Clears the reason together with any keys still queued by the requests.
    driver.Reset();
    EXPECT_EQ(driver.QuitRequested(), QuitReason::None);
    EXPECT_FALSE(driver.InputPending());
}

} // namespace

namespace {

// A display that records what the event driver asks of it; its wait brings a key.
class RecordingDisplay final : public Display {
public:
    explicit RecordingDisplay(EventDriver& driver) : driver_(driver) {}
    const char* Name() const override { return "recording"; }
    bool OpenScreen(int, int) override { return true; }
    void PumpInput() override { ++pumps; }
    // Called from inside the driver's Wait and calls back into it, so the driver must not hold a
    // plain mutex around this call or it would lock itself out. The key it brings is what ends the
    // wait.
    void WaitInput(int timeoutMs) override
    {
        timeouts.push_back(timeoutMs);
        driver_.InjectKey(0x3920); // the user typed while we waited
    }
    void Wake() override { ++wakes; }
    void Present(bool urgent) override { presents.push_back(urgent); }
    void WarpPointer(int x, int y) override { warps.emplace_back(x, y); }
    void Close() override {}

    int pumps = 0;
    int wakes = 0;
    std::vector<int> timeouts;
    std::vector<bool> presents;
    std::vector<std::pair<int, int>> warps;

private:
    EventDriver& driver_;
};

TEST(EventDriverDisplay, WaitShowsThePictureThenBlocksInTheDisplayUntilTheDeadline)
{
    EventDriver driver;
    RecordingDisplay display(driver);
    // The driver keeps working with this pointer until it is detached, so the display has to stay
    // alive that long.
    driver.AttachDisplay(&display);
    driver.ScheduleWake(5000);
    driver.Wait();
    ASSERT_EQ(display.timeouts.size(), 1u);
    // This test runs on the real clock, so some of the 5000 ms may be gone by the time the display
    // is asked; the lower bound leaves room for a slow machine.
    EXPECT_GT(display.timeouts[0], 4000);
    EXPECT_LE(display.timeouts[0], 5000);
    ASSERT_FALSE(display.presents.empty());
    EXPECT_TRUE(display.presents.front()) << "the latest picture is shown before blocking";
    EXPECT_GE(display.wakes, 1) << "the injected key roused the display's wait";

    // Without a request the display waits without a limit.
    uint16_t code;
    uint8_t shift;
    // The key from the first wait has to be taken out, or the next Wait would return at once
    // without asking the display.
    ASSERT_TRUE(driver.GetKey(code, shift));
    driver.Wait();
    // -1 stands for no limit, which also shows that the 5000 ms request did not outlast the first
    // wait.
    EXPECT_EQ(display.timeouts.back(), -1);
    // The display is declared after the driver and so destroyed before it; detaching keeps the
    // driver from holding a pointer to a dead object.
    driver.AttachDisplay(nullptr);
}

TEST(EventDriverDisplay, PollsPumpInputAndKeepThePictureCurrent)
{
    EventDriver driver;
    RecordingDisplay display(driver);
    driver.AttachDisplay(&display);
    uint16_t code;
    uint8_t shift;
    MouseRecord record;
    // Both polls find nothing and their results do not matter; what counts is that each one pumps
    // the display once and offers it a picture that is not urgent.
    driver.GetKey(code, shift);
    driver.GetMouse(record);
    EXPECT_EQ(display.pumps, 2);
    EXPECT_EQ(display.presents, (std::vector<bool>{false, false})) << "busy loops show frames at the display's pace";
    // No range was set, so 700 is held to the last column of the 640-pixel screen, and the display
    // is given the held position and not the one asked for.
    driver.SetPointerPosition(700, 100);
    EXPECT_EQ(display.warps, (std::vector<std::pair<int, int>>{{639, 100}})) << "the OS pointer follows, clamped";
    driver.AttachDisplay(nullptr);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
