// The program itself in a real SDL window under Xvfb, the simulator behind COM1:
// Alt-P R opens Read & write from the keyboard, R and Enter read the processor into
// the buffer, Esc leaves the dialog and Alt-X Y ends the program with exit code 1.
// The simulator must have seen the identification and the reads, the temporary
// files must be gone, and the window's last screen must be the one a headless replay
// of the same session ends on, with the buffer window titled by the read.
#include "tests/e2e/E2eFixture.h"
#include "tests/e2e/ProcessRunner.h"

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

using testsupport::OnPath;

// Waits for the window (xdotool --sync, with a limit of its own), then types the
// session. Each step that depends on
// the program having got somewhere waits for the simulator's log, never longer than
// its limit; the keys of a step go out paced. The read must be over before Esc, or
// Esc would stop it.
constexpr const char* Session = R"(
wait_log() { # pattern, tenths of a second at most
  n=0
  until grep -q "$1" sim.log 2>/dev/null; do
    n=$((n + 1)); if [ $n -gt $2 ]; then echo "no $1 in the log"; return 1; fi
    sleep 0.1
  done
}
"$PROGRAM" & pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^VEL52$' | head -n 1)
if [ -z "$window" ]; then kill -9 $pid; echo "no window"; exit 3; fi
xdotool windowfocus --sync "$window"
sleep 1
xdotool key --delay 150 alt+p r
sleep 0.5
xdotool key --delay 150 r Return
wait_log "^$LAST_READ" 300 || { kill -9 $pid; exit 5; }
sleep 1
xdotool key Escape
sleep 0.5
xdotool key --delay 300 alt+x y
# A program that missed a key would wait for ever: the limit ends it (SIGKILL, as
# SIGTERM only asks the program to quit).
timeout 30 sh -c "while kill -0 $pid 2>/dev/null; do sleep 0.1; done" || { kill -9 $pid; echo "no end"; }
wait $pid
echo "exit=$?"
)";

class ProgramWindow : public EndToEnd {
protected:
    // An AT89C51 kept from an earlier start on COM1 without the line check, and the
    // simulator there holding a pattern that is neither blank nor a count.
    void Prepare()
    {
        ConfigRecord config = Defaults("AT89C51", 1);
        config.KeepProcessor = true;
        config.CheckLine = false;
        WriteConfig(config);
        std::vector<uint8_t> image(4096);
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<uint8_t>(i * 13 + (i >> 8) + 5);
        std::ofstream out(Path("chip.bin"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        out.close();
        Simulator(1, "--chip AT89C51 --image " + Path("chip.bin"));
    }

    ProcessResult RunInWindow()
    {
        ProcessOptions options;
        options.WorkingDirectory = Dir.string();
        for (const auto& [name, value] : Env)
            options.Environment.emplace_back(name, value);
        options.Environment.insert(options.Environment.end(),
                                   {{"PROGRAM", VEL52_BINARY_DIR "/vel52"},
                                    {"LAST_READ", "OR030FC0"}, // the last block of 4 KB
                                    {"VEL52_DISPLAY", "sdl"},
                                    {"VEL52_SCALE", "1"},
                                    {"ASAN_OPTIONS", "detect_leaks=0"}}); // the X and GL libraries' own
        options.Unset = {"VEL52_ADAPTER", "VEL52_MODE", "SDL_VIDEODRIVER"};
        options.LimitMs = 150000;
        return RunProcess({"/usr/bin/env", "xvfb-run", "-a", "-s", "-screen 0 1024x768x24", "/bin/sh", "-c", Session},
                          options);
    }
};

TEST_F(ProgramWindow, ReadThroughTheMenusFromTheKeyboardAndAltXEndsWithCode1)
{
    if (!OnPath("xvfb-run") || !OnPath("xdotool"))
        GTEST_SKIP() << "xvfb-run or xdotool is not installed";
    Prepare();
    const ProcessResult window = RunInWindow();
    ASSERT_FALSE(window.TimedOut) << window.Output;
    EXPECT_NE(window.Output.find("exit=1"), std::string::npos) << window.Output;
    EXPECT_EQ(window.Output.find("Sanitizer"), std::string::npos) << window.Output;
    EXPECT_EQ(window.Output.find("runtime error:"), std::string::npos) << window.Output;

    const std::vector<std::string> commands = SimCommands();
    std::vector<std::string> reads;
    for (const std::string& c : commands)
        if (c.compare(0, 2, "OR") == 0)
            reads.push_back(c);
    EXPECT_GE(Count("OS"), 1) << "the identification";
    ASSERT_EQ(reads.size(), 64u) << "64 blocks of 64 bytes";
    EXPECT_EQ(reads.front(), "OR030000");
    EXPECT_EQ(reads.back(), "OR030FC0");
    for (const char* temporary : {"BUFFER.TMP", "READ.TMP", "COMP.TMP"})
        EXPECT_FALSE(Exists(temporary)) << temporary;

    const Picture shown = Screen();
    ASSERT_EQ(shown.Width, 640) << "no screenshot from the window";
    ASSERT_EQ(shown.Height, 480);
    std::filesystem::rename(Path("screen.png"), Path("window.png"));
    std::filesystem::rename(Path("sim.log"), Path("window-sim.log"));

    // The same session replayed without a window ends on the same screen; the start
    // alone (no read) ends on another, as the buffer window's title tells.
    Prepare();
    DemoScript session;
    session.Command(CmReadWrite).Type("r").Ok().Cancel().AltXYes();
    EXPECT_EQ(Run(session), 1);
    const Picture replayed = Screen();
    EXPECT_TRUE(shown.Pixels == replayed.Pixels) << "the window's screen differs from the replay's: see " << Dir;

    Prepare();
    DemoScript start;
    start.AltXYes();
    EXPECT_EQ(Run(start), 1);
    const Picture unread = Screen();
    ASSERT_EQ(unread.Width, 640);
    // The buffer window's title bar: "B U F F E R" at the start, "P R O C E S S O R"
    // after the read.
    int titleChanges = 0;
    for (int y = 131; y <= 144; ++y)
        for (int x = 200; x <= 440; ++x)
            titleChanges += shown.At(x, y) != unread.At(x, y);
    EXPECT_GT(titleChanges, 50) << "the buffer window's title did not change: see " << Dir;
    EXPECT_FALSE(shown.Pixels == unread.Pixels) << "the read changed nothing on the screen";
    EXPECT_GT(shown.ColoursIn(0, 0, 639, 479), 3u) << "not a blank screen";
}

// F1 and F6 from the X server's keyboard: the help opens over the buffer window and
// F6 brings the buffer window back on top (the processor window at the bottom cannot
// be chosen). The last screen must be the headless replay's of F1 F6, not F1's.
constexpr const char* F6Session = R"(
"$PROGRAM" & pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^VEL52$' | head -n 1)
if [ -z "$window" ]; then kill -9 $pid; echo "no window"; exit 3; fi
xdotool windowfocus --sync "$window"
sleep 1
xdotool key F1
sleep 0.5
xdotool key F6
sleep 0.5
xdotool key --delay 300 alt+x y
timeout 30 sh -c "while kill -0 $pid 2>/dev/null; do sleep 0.1; done" || { kill -9 $pid; echo "no end"; }
wait $pid
echo "exit=$?"
)";

TEST_F(ProgramWindow, F6FromTheKeyboardBringsTheBufferWindowOverTheHelp)
{
    if (!OnPath("xvfb-run") || !OnPath("xdotool"))
        GTEST_SKIP() << "xvfb-run or xdotool is not installed";
    const auto prepare = [this] {
        ConfigRecord config = Defaults("AT89C51", 1);
        config.CheckLine = false;
        WriteConfig(config);
    };
    prepare();
    ProcessOptions options;
    options.WorkingDirectory = Dir.string();
    for (const auto& [name, value] : Env)
        options.Environment.emplace_back(name, value);
    options.Environment.insert(options.Environment.end(), {{"PROGRAM", VEL52_BINARY_DIR "/vel52"},
                                                           {"VEL52_DISPLAY", "sdl"},
                                                           {"VEL52_SCALE", "1"},
                                                           {"ASAN_OPTIONS", "detect_leaks=0"}});
    options.Unset = {"VEL52_ADAPTER", "VEL52_MODE", "SDL_VIDEODRIVER"};
    options.LimitMs = 120000;
    const ProcessResult window = RunProcess(
        {"/usr/bin/env", "xvfb-run", "-a", "-s", "-screen 0 1024x768x24", "/bin/sh", "-c", F6Session}, options);
    ASSERT_FALSE(window.TimedOut) << window.Output;
    EXPECT_NE(window.Output.find("exit=1"), std::string::npos) << window.Output;
    const Picture shown = Screen();
    ASSERT_EQ(shown.Width, 640) << "no screenshot from the window";
    std::filesystem::rename(Path("screen.png"), Path("window.png"));

    prepare();
    DemoScript f6;
    f6.Key(KbF1).Key(KbF6).AltXYes();
    EXPECT_EQ(Run(f6), 1);
    EXPECT_TRUE(shown.Pixels == Screen().Pixels) << "the window's screen differs from the replay of F1 F6: see " << Dir;

    prepare();
    DemoScript help;
    help.Key(KbF1).AltXYes();
    EXPECT_EQ(Run(help), 1);
    EXPECT_FALSE(shown.Pixels == Screen().Pixels) << "F6 left the help on top";
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
