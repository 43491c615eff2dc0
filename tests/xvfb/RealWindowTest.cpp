// The kit application in a real SDL window under Xvfb. F1 and Alt-X sent with
// xdotool reach it as the keyboard's keys, the help window opens, and Alt-X ends
// the program with exit code 1. Its last screen must be the one a headless replay of
// the same two keys ends on. A lone Alt opens the menu bar at its release.
#include "tests/e2e/ProcessRunner.h"

#include "kit/Commands.h"
#include "kit/Event.h"
#include "shell/DemoFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

const std::string KitProgram = VEL52_BINARY_DIR "/vel52-kit";

using testsupport::OnPath;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An empty directory of this process's own for a run.
std::string FreshDirectory(const std::string& prefix)
{
    const std::string dir = std::filesystem::absolute(prefix + std::to_string(getpid())).string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// The kit application in an SDL window at scale 1, run in `dir` by a session script.
ProcessOptions KitInAWindow(const std::string& dir)
{
    ProcessOptions options;
    options.WorkingDirectory = dir;
    options.Environment = {{"KIT", KitProgram},
                           {"VEL52_DISPLAY", "sdl"},
                           {"VEL52_SCALE", "1"},
                           {"TEMP", dir}, // swap files stay in the test's folder, even if it is killed
                           {"ASAN_OPTIONS", "detect_leaks=0"}}; // the X and GL libraries' own
    options.Unset = {"VEL52_ADAPTER", "SDL_VIDEODRIVER"};
    return options;
}

// Waits for the window (xdotool --sync, with a limit of its own), gives it the
// keyboard, sends the keys and waits for the program's end.
constexpr const char* Session = R"(
"$KIT" & pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^VEL52$' | head -n 1)
if [ -z "$window" ]; then kill $pid; echo "no window"; exit 3; fi
xdotool windowfocus --sync "$window"
xdotool key F1
xdotool key alt+x
wait $pid
echo "exit=$?"
)";

TEST(RealWindow, F1OpensTheHelpAndAltXEndsWithCode1)
{
    if (!OnPath("xvfb-run") || !OnPath("xdotool"))
        GTEST_SKIP() << "xvfb-run or xdotool is not installed";
    const std::string dir = FreshDirectory("xvfb-");
    ProcessOptions options = KitInAWindow(dir);
    options.Environment.emplace_back("VEL52_SCREENSHOT", dir + "/window.png");
    options.LimitMs = 90000;
    const ProcessResult window = RunProcess(
        {"/usr/bin/env", "xvfb-run", "-a", "-s", "-screen 0 1024x768x24", "/bin/sh", "-c", Session}, options);
    ASSERT_FALSE(window.TimedOut) << window.Output;
    EXPECT_NE(window.Output.find("exit=1"), std::string::npos) << window.Output;

    // The same keys replayed without a window.
    {
        DemoFile demo;
        ASSERT_TRUE(demo.Create(dir + "/vel52-kit.SRD"));
        demo.Write(Event::ForKey(KbF1), 0);
        demo.Write(Event::ForKey(KbAltX), 0x08);
        demo.Write(Event::ForCommand(CmQuitKey), 0x08);
    }
    ProcessOptions headless;
    headless.WorkingDirectory = dir;
    headless.Environment = {{"VEL52_DISPLAY", "headless"}, {"VEL52_SCREENSHOT", dir + "/headless.png"}};
    headless.Unset = {"VEL52_ADAPTER"};
    const ProcessResult replay = RunProcess({KitProgram, "PLAY"}, headless);
    EXPECT_EQ(replay.ExitCode, 1) << replay.Output;

    const std::string shown = ReadFile(dir + "/window.png");
    ASSERT_FALSE(shown.empty()) << "no screenshot from the window";
    EXPECT_TRUE(shown == ReadFile(dir + "/headless.png")) << "the window's screen differs: see " << dir;
    if (!HasFailure())
        std::filesystem::remove_all(dir);
}

// A lone Alt from the X server's keyboard opens the menu bar at its release, with no
// other input after it: the window's picture, read back from the X server, changes
// in the menu bar's row between before the Alt and a moment after it.
constexpr const char* AltSession = R"SH(
"$KIT" & pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^VEL52$' | head -n 1)
if [ -z "$window" ]; then kill $pid; echo "no window"; exit 3; fi
xdotool windowfocus --sync "$window"
xdotool mousemove 1000 700
sleep 1
import -window "$window" png:before.png
row() { convert "$1" -crop 640x24+0+0 +repage rgb:- | cksum; }
xdotool key alt
# A loaded machine may take a while to paint: look again, up to ten seconds.
for i in $(seq 1 20); do
  sleep 0.5
  import -window "$window" png:after.png
  [ "$(row before.png)" != "$(row after.png)" ] && break
done
xdotool key Escape
xdotool key alt+x
wait $pid
echo "exit=$?"
)SH";

TEST(RealWindow, ALoneAltOpensTheMenuBarAtItsRelease)
{
    if (!OnPath("xvfb-run") || !OnPath("xdotool") || !OnPath("import"))
        GTEST_SKIP() << "xvfb-run, xdotool or ImageMagick's import is not installed";
    const std::string dir = FreshDirectory("xvfb-alt-");
    ProcessOptions options = KitInAWindow(dir);
    options.LimitMs = 90000;
    const ProcessResult window = RunProcess(
        {"/usr/bin/env", "xvfb-run", "-a", "-s", "-screen 0 1024x768x24", "/bin/sh", "-c", AltSession}, options);
    ASSERT_FALSE(window.TimedOut) << window.Output;
    EXPECT_NE(window.Output.find("exit=1"), std::string::npos) << window.Output;

    // The menu bar's row: the top 24 rows of the 640 x 480 picture.
    const auto menuRow = [](const std::string& path) {
        return RunProcess({"/bin/sh", "-c", "convert '" + path + "' -crop 640x24+0+0 +repage rgb:- | od -An -tx1 -v"})
            .Output;
    };
    const std::string before = menuRow(dir + "/before.png");
    const std::string after = menuRow(dir + "/after.png");
    ASSERT_FALSE(before.empty()) << "the window was not read back";
    EXPECT_NE(before, after) << "the menu bar did not open at the Alt's release: see " << dir;
    if (!HasFailure())
        std::filesystem::remove_all(dir);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
