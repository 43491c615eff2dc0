// What the kit shows in its pauses and by its timers: a pause puts what was drawn
// before it on the screen for its whole length (the close icon pressed by Esc, a
// button pressed by its hot letter) and leaves the input queued, and a blinking
// cursor asks for its first wake when it is painted, not at the user's first input.
#include "tests/kit/KitDesktopFixture.h"
#include "tests/kit/RecordingDisplay.h"
#include "tests/support/Own.h"

#include "kit/Button.h"
#include "kit/InputLine.h"

#include <functional>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

class PauseTest : public KitDesktopTest {
protected:
    RecordingDisplay Display;
};

TEST_F(PauseTest, APauseShowsWhatWasDrawnAndLastsWithTheInputKeptQueued)
{
    Gfx().SetFillStyle(Bgi::SolidFill, 14);
    Gfx().Bar(10, 10, 50, 50);
    const uint64_t drawn = Gfx().Screen().Version;
    Events().InjectKey('q');
    const uint64_t before = Clock.NowMs();
    DelayMs(250);
    EXPECT_EQ(Clock.NowMs() - before, 250u) << "input does not end a pause";
    ASSERT_FALSE(Display.Frames.empty());
    EXPECT_EQ(Display.Frames.back().Version, drawn);
    EXPECT_EQ(Display.Frames.back().AtMs, before) << "shown when the pause began";
    uint16_t code = 0;
    uint8_t shift = 0;
    ASSERT_TRUE(Events().GetKey(code, shift)) << "the key waits for the program";
    EXPECT_EQ(code, 'q');
}

// The press is drawn, the pause shows it, and only then is the release drawn: the
// screen must have shown the pressed picture (neither the one before the key nor the
// one after it) for the whole pause.
TEST_F(PauseTest, APressDrawnBeforeItsPauseIsOnTheScreenThroughIt)
{
    struct Case {
        const char* name;
        uint16_t key;
        uint32_t pauseMs;
        // Adds what the key presses, if that is not the dialog's own.
        std::function<View*(Dialog&)> build;
    };
    const Case cases[] = {
        {"Esc presses the close icon", KbEsc, Dialog::EscPressMs, [](Dialog&) -> View* { return nullptr; }},
        {"a hot letter presses its button", 'p', Button::HotPressMs,
         [](Dialog& dialog) -> View* {
             auto* button = new Button(Rect(20, 60, 98, 76), "~P~ress", CmOK);
             dialog.Insert(Own(button));
             return button;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Display.Frames.clear();
        auto* dialog = new Dialog(Rect(0, 0, 200, 100), "Pause");
        View* pressed = c.build(*dialog);
        ASSERT_TRUE(TheDesktop->InsertWindow(Own(dialog)));
        Rect part;
        if (pressed)
            part = pressed->Bounds;
        else
            dialog->GetIconRect(Window::IconClose, part);
        std::vector<uint8_t> before;
        Root.Step([&] { before = RecordingDisplay::RegionNow(part); });
        Root.Key(c.key);
        TheDesktop->ExecView(dialog);
        const std::vector<uint8_t> after = RecordingDisplay::RegionNow(part);
        ASSERT_NE(before, after) << "the case does not show its press";

        bool shownThroughThePause = false;
        const auto& frames = Display.Frames;
        for (size_t i = 0; i < frames.size(); ++i) {
            const std::vector<uint8_t> shown = RecordingDisplay::Region(frames[i].Pixels, part);
            const uint64_t until = i + 1 < frames.size() ? frames[i + 1].AtMs : Clock.NowMs();
            if (shown != before && shown != after && until - frames[i].AtMs >= c.pauseMs)
                shownThroughThePause = true;
        }
        EXPECT_TRUE(shownThroughThePause) << "the press never reached the screen";
        TheDesktop->CloseTop();
    }
}

// A dialog that opens with the focus on an input line waits no longer than a blink
// for its first idle event, with no input at all.
TEST_F(PauseTest, ACursorBlinksFromTheFirstPaintOn)
{
    auto* dialog = new Dialog(Rect(0, 0, 300, 100), "Blink");
    dialog->Insert(Own(new InputLine(Rect(20, 30, 120, 46), 9)));
    uint64_t waited = 0;
    Root.Step([&] {
        const uint64_t before = Clock.NowMs();
        Events().ScheduleWake(10000); // a bound, in case the line asked for nothing
        Events().Wait();
        waited = Clock.NowMs() - before;
    });
    TheDesktop->ExecView(dialog);
    EXPECT_GT(waited, 0u);
    EXPECT_LE(waited, MsFromTicks(InputLine::BlinkTicks));
    delete dialog;
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
