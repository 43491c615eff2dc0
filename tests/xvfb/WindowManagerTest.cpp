// The program's window among others on a virtual X server, with a window manager
// (openbox, started and stopped by each session) and without one:
// - closing the window through the window manager asks "Are you sure to exit ?",
//   No keeps the program as it was, a close in the middle of a read stops it after
//   its block and asks, and a second close while the question is open ends it;
// - Alt-Enter gives full screen, the whole picture with its status line, and a
//   second Alt-Enter the window as it was, with the pointer where the system's is,
//   moving at the desktop's speed in between; neither opens the menu bar;
// - the window opens at the largest scale at which it fits the desktop with its
//   frame, and says so when the desktop is too small for it;
// - the window manager's Alt-Tab opens no menu bar, a lone Alt still does.
// Screenshots of every session stay in the test's folder when it fails.
#include "tests/e2e/E2eFixture.h"
#include "tests/e2e/ProcessRunner.h"
#include "tests/support/PngPicture.h"

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

using testsupport::OnPath;

// What the sessions below share: the window manager (WM=openbox) started and
// waited for, the program started and its window waited for and given the
// keyboard, and the wait for the program's end. A program that missed a key would
// wait for ever: the limits end it.
constexpr const char* Prelude = R"SH(
wm=
start_wm() {
  [ "$WM" = openbox ] || return 0
  openbox >/dev/null 2>&1 & wm=$!
  n=0
  until wmctrl -m >/dev/null 2>&1; do
    n=$((n + 1)); if [ $n -gt 300 ]; then echo "no window manager"; exit 4; fi
    sleep 0.1
  done
}
stop_wm() { [ -z "$wm" ] || kill $wm; }
start_program() {
  "$PROGRAM" 2>stderr.txt & pid=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^VEL52' | head -n 1)
  if [ -z "$window" ]; then kill -9 $pid; stop_wm; echo "no window"; exit 3; fi
  if [ -n "$wm" ]; then xdotool windowactivate --sync "$window"; else xdotool windowfocus --sync "$window"; fi
  sleep 1
}
wait_end() {
  timeout 30 sh -c "while kill -0 $pid 2>/dev/null; do sleep 0.1; done" || { kill -9 $pid; echo "no end"; }
  wait $pid
  echo "exit=$?"
  stop_wm
}
wait_log() { # pattern, tenths of a second at most
  n=0
  until grep -q "$1" sim.log 2>/dev/null; do
    n=$((n + 1)); if [ $n -gt $2 ]; then echo "no $1 in the log"; return 1; fi
    sleep 0.1
  done
}
geometry() { # the window's inside on the screen, as x y width height
  xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /^ *Width/ {w=$2} /^ *Height/ {h=$2} END {print x, y, w, h}'
}
)SH";

struct Rgb {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;
    uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
    bool Empty() const { return Pixels.empty(); }
    // The part at (x, y) of that size; empty where it reaches outside.
    Rgb Crop(int x, int y, int width, int height) const
    {
        Rgb part;
        if (x < 0 || y < 0 || x + width > Width || y + height > Height)
            return part;
        part.Width = width;
        part.Height = height;
        for (int row = y; row < y + height; ++row)
            for (int column = x; column < x + width; ++column)
                part.Pixels.push_back(At(column, row));
        return part;
    }
    bool operator==(const Rgb&) const = default;
};

Rgb LoadPng(const std::string& path)
{
    PngPicture read = ReadPngPicture(path);
    return {read.Width, read.Height, std::move(read.Pixels)};
}

struct Point {
    int X = -1;
    int Y = -1;
    bool operator==(const Point&) const = default;
};

// The pointer's hot spot, its top left black pixel, on the kit's desktop (blue,
// without black) between the menu bar and the status line of a picture at `scale`
// whose top left corner is at (left, top) of the screenshot.
Point PointerTip(const Rgb& shot, int left, int top, int scale)
{
    for (int y = top + 24 * scale; y < top + 455 * scale && y < shot.Height; ++y)
        for (int x = left + 4 * scale; x < left + 636 * scale && x < shot.Width; ++x)
            if (shot.At(x, y) == 0x000000)
                return {x, y};
    return {};
}

// Four numbers on one line of a session's file ("x y width height").
std::vector<int> Numbers(const std::string& text)
{
    std::vector<int> numbers;
    std::istringstream in(text);
    for (int n; in >> n;)
        numbers.push_back(n);
    return numbers;
}

class WindowManager : public EndToEnd {
protected:
    void SetUp() override
    {
        EndToEnd::SetUp();
        if (!OnPath("Xvfb") || !OnPath("xvfb-run") || !OnPath("xdotool") || !OnPath("import") || !OnPath("xwininfo"))
            GTEST_SKIP() << "Xvfb, xdotool, ImageMagick or xwininfo is not installed";
    }

    // The program (vel52-kit unless a test names vel52) in a window on an X server
    // of this screen size, with or without the window manager, run by the session.
    ProcessResult RunSession(const std::string& session, const std::string& screen, bool windowManager,
                             const std::string& program = VEL52_BINARY_DIR "/vel52-kit")
    {
        ProcessOptions options;
        options.WorkingDirectory = Dir.string();
        for (const auto& [name, value] : Env)
            options.Environment.emplace_back(name, value);
        options.Environment.insert(options.Environment.end(),
                                   {{"PROGRAM", program},
                                    {"WM", windowManager ? "openbox" : ""},
                                    {"VEL52_DISPLAY", "sdl"},
                                    {"ASAN_OPTIONS", "detect_leaks=0"}}); // the X libraries' own
        options.Unset = {"VEL52_ADAPTER", "VEL52_MODE", "SDL_VIDEODRIVER", "VEL52_SCREENSHOT"};
        if (!Env.count("VEL52_SCALE"))
            options.Unset.push_back("VEL52_SCALE"); // the scale that fits
        options.LimitMs = 150000;
        const std::string script = std::string(Prelude) + session;
        return RunProcess(
            {"/usr/bin/env", "xvfb-run", "-a", "-s", "-screen 0 " + screen + "x24", "/bin/sh", "-c", script}, options);
    }

    bool HaveWindowManager() { return OnPath("openbox") && OnPath("wmctrl"); }

    Rgb Shot(const std::string& name) const { return LoadPng(Path(name)); }
    std::vector<int> Geometry(const std::string& name) const { return Numbers(File(name)); }
};

// --- the close button -------------------------------------------------------------------

// The window closed through the window manager (which sends the window its
// WM_DELETE_WINDOW), answered No; a read, closed in its middle, answered No; then
// two closes in a row.
constexpr const char* CloseSession = R"SH(
start_wm
start_program
xdotool mousemove --window "$window" 600 470 # clear of the question's box
sleep 0.5
import -window "$window" png:before.png
wmctrl -i -c "$window"
sleep 1
import -window "$window" png:question.png
kill -0 $pid 2>/dev/null && echo "runs after a close"
xdotool key n
sleep 1
import -window "$window" png:after-no.png
kill -0 $pid 2>/dev/null && echo "runs after No"
xdotool key --delay 150 alt+p r
sleep 0.5
xdotool key --delay 150 r Return
wait_log "^OR030400" 300 || { kill -9 $pid; stop_wm; exit 5; }
wmctrl -i -c "$window"
sleep 2
grep -c "^OR" sim.log > reads-at-question.txt
import -window "$window" png:read-question.png
xdotool key n
sleep 1
kill -0 $pid 2>/dev/null && echo "runs after the read's No"
wmctrl -i -c "$window"
sleep 1
import -window "$window" png:question-again.png
wmctrl -i -c "$window"
wait_end
)SH";

TEST_F(WindowManager, TheCloseButtonAsksNoKeepsTheProgramAndASecondCloseEndsIt)
{
    if (!HaveWindowManager())
        GTEST_SKIP() << "openbox or wmctrl is not installed";
    ConfigRecord config = Defaults("AT89C51", 1);
    config.KeepProcessor = true;
    config.CheckLine = false;
    WriteConfig(config);
    std::vector<uint8_t> image(4096);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 13 + 5);
    std::ofstream(Path("chip.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    // At the programmer's own pace (no --fast): the read takes seconds.
    Env["VEL52_COM1"] = "sim";
    Env["VEL52_SIM_ARGS"] = "--log " + Path("sim.log") + " --chip AT89C51 --image " + Path("chip.bin");
    Env["VEL52_SCALE"] = "1";

    const ProcessResult run = RunSession(CloseSession, "1024x768", true, VEL52_BINARY_DIR "/vel52");
    ASSERT_FALSE(run.TimedOut) << run.Output;
    EXPECT_NE(run.Output.find("runs after a close"), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("runs after No"), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("runs after the read's No"), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("exit=1"), std::string::npos) << "two closes end the program: " << run.Output;

    const Rgb before = Shot("before.png");
    const Rgb question = Shot("question.png");
    ASSERT_EQ(before.Width, 640) << "no picture of the window: " << run.Output;
    EXPECT_FALSE(question == before) << "no question on the screen: see " << Dir;
    EXPECT_TRUE(Shot("after-no.png") == before) << "No left something behind: see " << Dir;
    // The same box over the Read & write dialog, and again after No.
    const Rgb box = question.Crop(200, 190, 240, 100);
    EXPECT_TRUE(Shot("read-question.png").Crop(200, 190, 240, 100) == box) << "no question after the read: see " << Dir;
    EXPECT_TRUE(Shot("question-again.png").Crop(200, 190, 240, 100) == box) << "see " << Dir;

    // The read stopped after its block, long before its 64 blocks, and sent
    // nothing after the question.
    const int reads = Count("OR");
    EXPECT_GE(reads, 17);
    EXPECT_LT(reads, 64) << "the close did not stop the read";
    const std::vector<int> atQuestion = Numbers(File("reads-at-question.txt"));
    ASSERT_EQ(atQuestion.size(), 1u) << run.Output;
    EXPECT_EQ(reads, atQuestion[0]) << "a read after the question";
}

// --- full screen ---------------------------------------------------------------------

// The pointer put on the picture, full screen, a motion of 40 x 20 screen pixels
// there, back to the window; then W, which would open the Window menu if an Alt
// had opened the menu bar, and Alt-X.
constexpr const char* FullScreenSession = R"SH(
start_wm
start_program
xdotool mousemove --window "$window" 200 200
sleep 0.5
import -window "$window" png:window.png
geometry > window.txt
xdotool key alt+Return
# A loaded machine (or a window manager placing the window in steps) may take a
# while: wait until the geometry has left the window's and held still.
settle_geometry() {
  local previous="" now still=0
  for _ in $(seq 100); do
    sleep 0.1
    now=$(geometry)
    if [ "$now" = "$previous" ] && [ "$now" != "$1" ]; then
      still=$((still + 1))
      [ "$still" -ge 6 ] && break
    else
      still=0
    fi
    previous=$now
  done
  sleep 0.3
}
settle_geometry "$(cat window.txt)"
geometry > full.txt
import -window root png:full.png
xdotool mousemove_relative 40 20
sleep 0.5
import -window root png:moved.png
xdotool key alt+Return
settle_geometry "$(cat full.txt)"
geometry > back.txt
xdotool getmouselocation | sed 's/[a-z]*://g' > mouse.txt
import -window "$window" png:back.png
xdotool key w
sleep 0.5
import -window "$window" png:key.png
xdotool key alt+x
wait_end
)SH";

struct FullScreenCase {
    const char* Name;
    bool WindowManager;
    int ScreenWidth, ScreenHeight;
    int Scale; // of the window, and of the picture in full screen
};

void PrintTo(const FullScreenCase& c, std::ostream* out)
{
    *out << c.Name;
}

class FullScreen : public WindowManager, public ::testing::WithParamInterface<FullScreenCase> {};

TEST_P(FullScreen, ShowsTheWholePictureAndGoesBackToTheWindow)
{
    const FullScreenCase& c = GetParam();
    if (c.WindowManager && !HaveWindowManager())
        GTEST_SKIP() << "openbox or wmctrl is not installed";
    const std::string screen = std::to_string(c.ScreenWidth) + "x" + std::to_string(c.ScreenHeight);
    const ProcessResult run = RunSession(FullScreenSession, screen, c.WindowManager);
    ASSERT_FALSE(run.TimedOut) << run.Output;
    EXPECT_NE(run.Output.find("exit=1"), std::string::npos) << run.Output;
    const int s = c.Scale;

    // The window covers the screen, and the picture in its middle is the window's,
    // status line and all.
    const std::vector<int> window = Geometry("window.txt");
    ASSERT_EQ(window.size(), 4u) << run.Output;
    EXPECT_EQ(window[2], 640 * s);
    EXPECT_EQ(window[3], 480 * s);
    EXPECT_EQ(Geometry("full.txt"), (std::vector<int>{0, 0, c.ScreenWidth, c.ScreenHeight}));
    const Rgb shown = Shot("window.png");
    const int left = (c.ScreenWidth - 640 * s) / 2, top = (c.ScreenHeight - 480 * s) / 2;
    const Rgb full = Shot("full.png");
    EXPECT_TRUE(full.Crop(left, top, 640 * s, 480 * s) == shown) << "not the whole picture: see " << Dir;

    // In full screen the pointer moves as far as the hand moved the system's.
    const Point before = PointerTip(full, left, top, s);
    const Point after = PointerTip(Shot("moved.png"), left, top, s);
    ASSERT_NE(before, Point{}) << "no pointer: see " << Dir;
    EXPECT_EQ(after.X - before.X, 40) << "see " << Dir;
    EXPECT_EQ(after.Y - before.Y, 20) << "see " << Dir;

    // Back: the window as it was, the pointer drawn where the system's pointer is.
    const std::vector<int> back = Geometry("back.txt");
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(back[2], window[2]);
    EXPECT_EQ(back[3], window[3]);
    const Rgb again = Shot("back.png");
    ASSERT_EQ(again.Width, 640 * s) << "see " << Dir;
    // Without a window manager the program puts the window back itself. A window
    // manager on a loaded machine may place it anew after the program put the
    // pointer back (seen with openbox on two busy cores): then neither the place
    // nor the pointer is the program's to keep, and only the size is checked.
    if (!c.WindowManager || back == window) {
        EXPECT_EQ(back, window);
        const Point tip = PointerTip(again, 0, 0, s);
        const std::vector<int> mouse = Numbers(File("mouse.txt"));
        ASSERT_GE(mouse.size(), 2u) << File("mouse.txt");
        EXPECT_NEAR(back[0] + tip.X, mouse[0], s) << "see " << Dir;
        EXPECT_NEAR(back[1] + tip.Y, mouse[1], s) << "see " << Dir;
    }

    // Neither Alt-Enter opened the menu bar: W went to the desktop.
    EXPECT_TRUE(again.Crop(0, 0, 640 * s, 20 * s) == shown.Crop(0, 0, 640 * s, 20 * s)) << "see " << Dir;
    EXPECT_TRUE(Shot("key.png") == again) << "a key after Alt-Enter went to the menu bar: see " << Dir;
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAWindowManager, FullScreen,
                         ::testing::Values(FullScreenCase{"NoWindowManager", false, 1024, 768, 1},
                                           FullScreenCase{"NoWindowManagerAtScale2", false, 1400, 1050, 2},
                                           FullScreenCase{"Openbox", true, 1400, 1050, 2}),
                         [](const ::testing::TestParamInfo<FullScreenCase>& info) {
                             return std::string(info.param.Name);
                         });

// --- the window's size ---------------------------------------------------------------

constexpr const char* SizeSession = R"SH(
start_wm
start_program
geometry > geometry.txt
xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/[^=]*=//; s/,/ /g' > frame.txt
xdotool getwindowname "$window" > title.txt
import -window root png:desktop.png
xdotool key alt+x
wait_end
)SH";

struct SizeCase {
    const char* Name;
    bool WindowManager;
    int ScreenWidth, ScreenHeight;
    int Scale;
    bool TooSmall;
};

void PrintTo(const SizeCase& c, std::ostream* out)
{
    *out << c.Name;
}

class WindowSize : public WindowManager, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(WindowSize, TheWindowFitsTheDesktopWithItsFrameOrSaysItCannot)
{
    const SizeCase& c = GetParam();
    if (c.WindowManager && !HaveWindowManager())
        GTEST_SKIP() << "openbox or wmctrl is not installed";
    const std::string screen = std::to_string(c.ScreenWidth) + "x" + std::to_string(c.ScreenHeight);
    const ProcessResult run = RunSession(SizeSession, screen, c.WindowManager);
    ASSERT_FALSE(run.TimedOut) << run.Output;
    EXPECT_NE(run.Output.find("exit=1"), std::string::npos) << run.Output;
    const std::vector<int> inside = Geometry("geometry.txt");
    ASSERT_EQ(inside.size(), 4u) << run.Output;
    EXPECT_EQ(inside[2], 640 * c.Scale);
    EXPECT_EQ(inside[3], 480 * c.Scale);
    // _NET_FRAME_EXTENTS: left, right, top, bottom; none without a window manager.
    std::vector<int> frame = Numbers(File("frame.txt"));
    if (frame.size() != 4)
        frame = {0, 0, 0, 0};
    EXPECT_EQ(frame[2] > 0, c.WindowManager) << File("frame.txt");
    const std::string title = File("title.txt");
    const std::string said = File("stderr.txt");
    if (c.TooSmall) {
        // The menu bar on the desktop, the rest said to be off it.
        EXPECT_EQ(inside[0] - frame[0], 0);
        EXPECT_EQ(inside[1] - frame[2], 0);
        EXPECT_NE(title.find("smaller than 640 x 480"), std::string::npos) << title;
        EXPECT_NE(said.find("off the desktop"), std::string::npos) << said;
        return;
    }
    EXPECT_GE(inside[0] - frame[0], 0);
    EXPECT_GE(inside[1] - frame[2], 0);
    EXPECT_LE(inside[0] + inside[2] + frame[1], c.ScreenWidth);
    EXPECT_LE(inside[1] + inside[3] + frame[3], c.ScreenHeight) << "the window reaches below the screen";
    EXPECT_EQ(title, "VEL52\n");
    EXPECT_EQ(said.find("off the desktop"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAWindowManager, WindowSize,
                         ::testing::Values(SizeCase{"ScaleTwoWouldReachBelowTheScreen", true, 1400, 970, 1, false},
                                           SizeCase{"ScaleTwoFitsWithTheFrame", true, 1400, 1050, 2, false},
                                           SizeCase{"ScaleTwoWithoutAFrame", false, 1400, 970, 2, false},
                                           SizeCase{"TooSmallWithAWindowManager", true, 600, 400, 1, true},
                                           SizeCase{"TooSmallWithoutOne", false, 600, 400, 1, true}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.Name); });

// --- Alt-Tab -----------------------------------------------------------------------------

// Alt-Tab to another window and back, and Alt-Tab with no other window: the menu
// bar stays shut; a lone Alt after them opens it.
constexpr const char* AltTabSession = R"SH(
start_wm
xmessage -geometry +0+0 another window & other=$!
start_program
xdotool mousemove 1000 700
import -window "$window" png:before.png
xdotool key alt+Tab
sleep 1
xdotool windowactivate --sync "$window"
sleep 1
import -window "$window" png:after-switch.png
kill $other
sleep 0.5
xdotool key alt+Tab
sleep 1
import -window "$window" png:after-alone.png
xdotool key alt
sleep 1
import -window "$window" png:lone.png
xdotool key Escape
xdotool key alt+x
wait_end
)SH";

TEST_F(WindowManager, TheWindowManagersAltTabOpensNoMenuALoneAltStillDoes)
{
    if (!HaveWindowManager() || !OnPath("xmessage"))
        GTEST_SKIP() << "openbox, wmctrl or xmessage is not installed";
    Env["VEL52_SCALE"] = "1";
    const ProcessResult run = RunSession(AltTabSession, "1024x768", true);
    ASSERT_FALSE(run.TimedOut) << run.Output;
    EXPECT_NE(run.Output.find("exit=1"), std::string::npos) << run.Output;
    const auto menuRow = [this](const std::string& name) { return Shot(name).Crop(0, 0, 640, 20); };
    ASSERT_FALSE(menuRow("before.png").Empty()) << run.Output;
    EXPECT_TRUE(menuRow("after-switch.png") == menuRow("before.png")) << "see " << Dir;
    EXPECT_TRUE(menuRow("after-alone.png") == menuRow("before.png")) << "see " << Dir;
    EXPECT_FALSE(menuRow("lone.png") == menuRow("before.png")) << "a lone Alt no longer opens the menu: see " << Dir;
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
