// The program's window on a desktop where other things happen, on an X server of
// the test's own, with and without a window manager: what the window shows is what
// the program drew, at once and without any input from the user. A window of
// another program that covered it goes, it is restored after a minimise, it is
// resized; it waits for a programmer that does not answer; it pauses to show a
// demo's caption; its timers (a cursor, the about box's flags) run. The screen is
// read back from the X server, as the user sees it; pictures of a failure are kept
// in the test's folder (see the message).
#include "tests/e2e/E2eFixture.h"
#include "tests/xvfb/XDesktop.h"

#include "link/SerialLine.h"
#include "platform/Clock.h"

#include <cstdio>
#include <thread>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

using namespace std::chrono_literals;

constexpr auto Promise = 300ms;      // the window shows the program's picture within this
constexpr int WindowLimitMs = 30000; // for the program's window to appear (a loaded machine)
constexpr uint32_t CoverColour = 0xFF00FF;

class WindowService : public EndToEnd {
protected:
    void TearDown() override
    {
        Program.Stop();
        const std::string errors = File("err.txt");
        EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
        EXPECT_EQ(errors.find("runtime error:"), std::string::npos) << errors;
        EndToEnd::TearDown();
        // A test of a table has its folder inside one named after the table.
        std::error_code ignored;
        if (Dir.parent_path() != std::filesystem::current_path())
            std::filesystem::remove(Dir.parent_path(), ignored); // only when empty
    }

    // The desktop, with the window manager or without; false (and skipped) without Xvfb.
    bool StartDesktop(XDesktop::Manager manager)
    {
        if (!XDesktop::Available(manager))
            return false;
        EXPECT_TRUE(Desktop.Start(manager)) << Desktop.Problem();
        return !Desktop.DisplayName().empty() && Desktop.Problem().empty();
    }

    // Starts the program in its window at scale 1 and waits until its first screen
    // stands still (when asked to); false when it never showed one.
    bool Launch(const std::string& program, const std::vector<std::string>& arguments = {}, bool steady = true)
    {
        std::map<std::string, std::string> environment(Env.begin(), Env.end());
        environment["DISPLAY"] = Desktop.DisplayName();
        environment["VEL52_DISPLAY"] = "sdl";
        environment["VEL52_SCALE"] = "1";
        environment["SDL_VIDEODRIVER"] = "x11";
        environment["ASAN_OPTIONS"] = "detect_leaks=0"; // the X libraries' own
        environment.erase("VEL52_SCREENSHOT");
        std::vector<std::string> args = {program};
        args.insert(args.end(), arguments.begin(), arguments.end());
        // On a loaded two-core machine SDL's window creation has been seen to wait
        // for ever for a map that openbox never made; a second start then shows
        // its window at once. One more start is allowed for that, and said.
        Window = {};
        for (int start = 0; start < 2 && !Window.Found(); ++start) {
            if (start > 0) {
                Program.Stop();
                std::printf("the window of %s did not appear: started again\n", program.c_str());
            }
            if (!Program.Start(args, Dir.string(), environment)) {
                ADD_FAILURE() << "cannot start " << program;
                return false;
            }
            Window = Desktop.WaitForWindow("VEL52", WindowLimitMs / 2);
        }
        if (!Window.Found()) {
            ADD_FAILURE() << "no window of " << program;
            return false;
        }
        Desktop.Run({"xdotool", "windowfocus", "--sync", std::to_string(Window.Id)});
        return !steady || Steady(10000);
    }

    ScreenPicture Shown() { return Desktop.Grab(Desktop.Locate(Window.Id)); }

    // Waits until two looks a quarter of a second apart see the same picture.
    bool Steady(int limitMs)
    {
        ScreenPicture last = Shown();
        const bool steady = WaitUntil(
            [&] {
                std::this_thread::sleep_for(250ms);
                ScreenPicture now = Shown();
                const bool same = now == last;
                last = std::move(now);
                return same;
            },
            std::chrono::milliseconds(limitMs));
        Settled = last;
        EXPECT_TRUE(steady) << "the program's picture keeps changing";
        return steady;
    }

    // Whether the screen shows `picture` within the promise; keeps both pictures
    // when it does not (and says when it does, if at all, within three seconds).
    bool ShownWithinThePromise(const std::function<bool(const ScreenPicture&)>& expected, const std::string& name)
    {
        std::chrono::milliseconds took{};
        ScreenPicture last;
        const auto look = [&] {
            last = Shown();
            return expected(last);
        };
        if (WaitUntil(look, Promise, &took))
            return true;
        last.WritePng(Path(name + "-shown.png"));
        Settled.WritePng(Path(name + "-expected.png"));
        const bool late = WaitUntil(look, 3s, &took);
        ADD_FAILURE() << name << ": "
                      << (late ? "shown " + std::to_string(took.count() + Promise.count()) + " ms late"
                               : std::string("not shown within 3 s"))
                      << "; the pictures are in " << Dir;
        return false;
    }

    void Keys(const std::vector<std::string>& keys)
    {
        std::vector<std::string> args = {"xdotool", "key", "--delay", "150"};
        args.insert(args.end(), keys.begin(), keys.end());
        EXPECT_EQ(Desktop.Run(args), 0);
    }

    // The program's settings of an earlier start: no questions at this one.
    void Configured(int port = 2)
    {
        ConfigRecord config = Defaults("AT89C51", port);
        config.CheckLine = false;
        WriteConfig(config);
    }

    XDesktop Desktop;
    ChildProgram Program;
    ScreenWindow Window;
    ScreenPicture Settled; // the picture Steady saw last
};

const std::string KitProgram = VEL52_BINARY_DIR "/vel52-kit";
const std::string MainProgram = VEL52_BINARY_DIR "/vel52";

std::string ManagerName(const testing::TestParamInfo<XDesktop::Manager>& info)
{
    return info.param == XDesktop::Manager::Absent ? "WithoutAWindowManager" : "WithOpenbox";
}

class WindowRepaint : public WindowService, public testing::WithParamInterface<XDesktop::Manager> {};

// The window system keeps no copy of a covered window: the program must paint it
// again when the other window goes, though nothing happened to the program.
TEST_P(WindowRepaint, AWindowThatCoveredItGoesAndThePictureIsBackWithoutInput)
{
    if (!StartDesktop(GetParam()))
        GTEST_SKIP() << "Xvfb, xdotool or openbox is not installed";
    ASSERT_TRUE(Launch(KitProgram));
    const ScreenPicture drawn = Settled;
    Desktop.Cover(Window, CoverColour);
    std::this_thread::sleep_for(200ms);
    ASSERT_EQ(Shown().At(Window.Width / 2, Window.Height / 2), CoverColour) << "the other window is not on top";
    Desktop.Uncover();
    EXPECT_TRUE(ShownWithinThePromise([&](const ScreenPicture& shown) { return shown == drawn; }, "uncovered"));
}

INSTANTIATE_TEST_SUITE_P(Desktops, WindowRepaint,
                         testing::Values(XDesktop::Manager::Absent, XDesktop::Manager::Openbox), ManagerName);

TEST_F(WindowService, AMinimisedWindowShowsItsPictureAgainWhenRestored)
{
    if (!StartDesktop(XDesktop::Manager::Openbox))
        GTEST_SKIP() << "Xvfb, xdotool or openbox is not installed";
    ASSERT_TRUE(Launch(KitProgram));
    const ScreenPicture drawn = Settled;
    ASSERT_TRUE(Desktop.Minimise(Window, 5000)) << "the window manager did not minimise the window";
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(Desktop.Restore(Window, 5000)) << "the window manager did not restore the window";
    EXPECT_TRUE(ShownWithinThePromise([&](const ScreenPicture& shown) { return shown == drawn; }, "restored"));
}

// A larger window shows the picture centred on black at its scale, at once.
TEST_F(WindowService, AResizedWindowShowsThePictureInItsNewPlaceAtOnce)
{
    if (!StartDesktop(XDesktop::Manager::Absent))
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    ASSERT_TRUE(Launch(KitProgram));
    const ScreenPicture drawn = Settled;
    constexpr int Wider = 120, Taller = 80;
    Desktop.Resize(Window, drawn.Width + Wider, drawn.Height + Taller);
    const auto centred = [&](const ScreenPicture& shown) {
        if (shown.Width != drawn.Width + Wider || shown.Height != drawn.Height + Taller)
            return false;
        for (int y = 0; y < shown.Height; ++y)
            for (int x = 0; x < shown.Width; ++x) {
                const int px = x - Wider / 2, py = y - Taller / 2;
                const bool inside = px >= 0 && py >= 0 && px < drawn.Width && py < drawn.Height;
                if (shown.At(x, y) != (inside ? drawn.At(px, py) : 0u))
                    return false;
            }
        return true;
    };
    EXPECT_TRUE(ShownWithinThePromise(centred, "resized"));
}

// A cursor blinks and the about box's flags wave from the moment the dialog opens,
// with no input after the keys that opened it.
TEST_F(WindowService, TimersChangeThePictureWithoutInput)
{
    struct Case {
        const char* name;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"the about box's flags", {"alt+f", "i"}},
        {"the cursor of the buffer's fill value", {"alt+b", "f"}},
    };
    if (!StartDesktop(XDesktop::Manager::Absent))
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    Configured();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Launch(MainProgram));
        Keys(c.keys);
        std::this_thread::sleep_for(1s); // the dialog is open
        std::vector<ScreenPicture> seen;
        for (int i = 0; i < 20; ++i) {
            ScreenPicture now = Shown();
            if (std::find(seen.begin(), seen.end(), now) == seen.end())
                seen.push_back(std::move(now));
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_GE(seen.size(), 2u) << "nothing moved in a second";
        seen.front().WritePng(Path(std::string(c.name) + ".png"));
        Program.Stop();
    }
}

// The operation waits for a programmer that answers the identification and then
// nothing (about three seconds a try): the closed Read & write dialog is gone from
// the screen at once, and the window's close button stops the operation at once
// (the line's short grace for a reply not yet begun, then the screen changes).
TEST_F(WindowService, AWaitForASilentProgrammerShowsTheWindowAndEndsAtItsClose)
{
    if (!StartDesktop(XDesktop::Manager::Absent))
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    Configured(1);
    Simulator(1, "--silent-after 1");
    ASSERT_TRUE(Launch(MainProgram));
    const ScreenPicture desktop = Settled;

    Keys({"alt+p", "r"});
    ASSERT_TRUE(WaitUntil([&] { return Shown() != desktop; }, 5s)) << "Read & write did not open";
    ASSERT_TRUE(Steady(5000));
    const ScreenPicture dialog = Settled;
    int top = 0;
    while (top < dialog.Height && dialog.Rows(top, top) == desktop.Rows(top, top))
        ++top;
    ASSERT_LT(top, dialog.Height);
    const int titleBottom = top + 15; // the dialog's title bar: the progress window stays below it
    Keys({"r"});
    ASSERT_TRUE(Steady(5000));

    Keys({"Return"});
    EXPECT_TRUE(ShownWithinThePromise(
        [&](const ScreenPicture& shown) { return shown.Rows(top, titleBottom) == desktop.Rows(top, titleBottom); },
        "read-begun"));

    std::this_thread::sleep_for(200ms);
    const ScreenPicture waiting = Shown();
    Desktop.Close(Window);
    const auto grace = std::chrono::milliseconds(MsFromTicks(SerialInterruptQuietTicks + 1));
    std::chrono::milliseconds took{};
    const bool ended = WaitUntil([&] { return !Program.Running() || Shown() != waiting; }, grace + Promise, &took);
    EXPECT_TRUE(ended) << "the close did not stop the wait within " << (grace + Promise).count() << " ms";
    waiting.WritePng(Path("waiting.png"));
    EXPECT_NE(File("sim.log").find("(silent)"), std::string::npos) << "the programmer was never silent";
}

// Alt-F10 in a demo with pauses writes a caption across the screen; once it is
// written, the demo pauses for it to be read. The screen shows its text, not an
// empty black box.
TEST_F(WindowService, ADemoCaptionIsShownWhileTheDemoPausesForIt)
{
    struct Case {
        const std::string program;
        const std::string stem;
    };
    const Case cases[] = {{KitProgram, "vel52-kit"}, {MainProgram, "vel52"}};
    if (!StartDesktop(XDesktop::Manager::Absent))
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    Configured();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem);
        DemoScript caption;
        caption.Key(KbAltF10).Type("CAPTION SHOWN").Key(KbEsc);
        caption.WriteTo(Path(c.stem + ".SRD"));
        ASSERT_TRUE(Launch(c.program, {"DEMO"}, false)); // a demo never stands still
        // The caption box: white frame rows 231 and 247 from x 30 to 609 (the
        // pointer may stand on them), its text in white between them on black.
        const auto framed = [](const ScreenPicture& shown) {
            if (shown.Height < 480)
                return false;
            int white = 0;
            for (int x = 30; x <= 609; ++x)
                white += (shown.At(x, 231) == 0xFFFFFF) + (shown.At(x, 247) == 0xFFFFFF);
            return white > 2 * 580 - 40;
        };
        const auto written = [&](const ScreenPicture& shown) {
            if (!framed(shown))
                return false;
            int white = 0;
            for (int y = 233; y <= 246; ++y)
                for (int x = 34; x <= 605; ++x)
                    white += shown.At(x, y) == 0xFFFFFF;
            return white > 100;
        };
        ASSERT_TRUE(WaitUntil([&] { return framed(Shown()); }, 20s)) << "no caption box";
        EXPECT_TRUE(ShownWithinThePromise(written, "caption-" + c.stem));
        Shown().WritePng(Path("caption-" + c.stem + ".png"));
        Keys({"Escape"}); // the user's Esc ends a replay, which takes no other input
        Program.Stop();
    }
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
