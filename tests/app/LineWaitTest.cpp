// The window while the program waits for the programmer: the wait's looks at the
// interrupt source (which asks the event driver whether the program is to end, as
// the program's own source does) show what was drawn before the wait at its start,
// serve the window all through it, and see the close button the moment it is
// pressed. The line here is a port that is not open: it answers nothing, in
// virtual time.
#include "tests/app/AppCommandFixture.h"
#include "tests/kit/RecordingDisplay.h"

#include "link/SerialTrace.h"

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

constexpr int ThreeSeconds = 54; // ticks: the wait for an answer the operations use

class LineWait : public AppCommandTest {
protected:
    void SetUp() override
    {
        AppCommandTest::SetUp();
        TheAppState().Link().Line.SetInterruptSource(
            [] { return Events().QuitRequested() != QuitReason::None ? 1u : 0u; });
    }
    void TearDown() override
    {
        TheAppState().Link().Line.SetInterruptSource(nullptr);
        AppCommandTest::TearDown();
    }

    bool ReadSilentLine()
    {
        std::string reply;
        return TheAppState().Link().Line.ReadLine(reply, ThreeSeconds);
    }

    RecordingDisplay Display;
};

TEST_F(LineWait, WhatWasDrawnIsShownAtTheStartAndTheWindowIsServedThroughout)
{
    Gfx().SetFillStyle(Bgi::SolidFill, 12);
    Gfx().Bar(200, 200, 300, 260); // a dialog closed, a box gone: what the wait follows
    const uint64_t drawn = Gfx().Screen().Version;
    const uint64_t start = Clock.NowMs();
    EXPECT_FALSE(ReadSilentLine());
    const uint64_t end = Clock.NowMs();
    EXPECT_GE(end - start, 2900u) << "the line's wait is not cut short";

    ASSERT_FALSE(Display.Frames.empty());
    EXPECT_EQ(Display.Frames.back().Version, drawn);
    EXPECT_EQ(Display.Frames.back().AtMs, start) << "shown when the wait began";
    // The window's events (an expose, the close button) never wait long for a look.
    uint64_t last = start;
    uint64_t longestGap = 0;
    for (uint64_t at : Display.Pumps) {
        if (at < start)
            continue;
        longestGap = std::max(longestGap, at - last);
        last = at;
    }
    longestGap = std::max(longestGap, end - last);
    EXPECT_LE(longestGap, 60u) << "ms between two looks at the window during the wait";
}

// The close button is a request to stop: on a silent line the read ends
// Interrupted after the short grace of a reply not yet begun
// (SerialInterruptQuietTicks), not at its limit.
TEST_F(LineWait, TheCloseButtonEndsTheWaitAfterTheLinesGrace)
{
    const uint64_t start = Clock.NowMs();
    const uint64_t closeAt = start + 400;
    uint64_t closed = 0;
    Display.OnPump = [&] {
        if (closed == 0 && Clock.NowMs() >= closeAt) {
            closed = Clock.NowMs();
            Events().RequestQuit(QuitReason::WindowClosed);
        }
    };
    EXPECT_FALSE(ReadSilentLine());
    ASSERT_NE(closed, 0u) << "the window was not looked at during the wait";
    EXPECT_EQ(TheAppState().Link().Line.LastReadEnd(), SerialReadEnd::Interrupted);
    EXPECT_LE(closed - closeAt, 60u) << "ms before the close was seen";
    EXPECT_LE(Clock.NowMs() - closed, MsFromTicks(SerialInterruptQuietTicks + 2)) << "ms from the close to the end";
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
