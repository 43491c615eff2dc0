// The programs as processes: graphics that cannot start (build/vel52 and the kit
// application build/vel52-kit), and the kit application's exit codes, a session
// recorded in the kit application of this test replayed by build/vel52-kit to the
// same screen pixel for pixel, and the command shell in a terminal.
#include "tests/e2e/ProcessRunner.h"
#include "tests/shell/ShellFixture.h"

#include "shell/DemoFile.h"

#include <fstream>
#include <iterator>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

const std::string Program = VEL52_BINARY_DIR "/vel52";
const std::string KitProgram = VEL52_BINARY_DIR "/vel52-kit";

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ProgramTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        static int serial = 0;
        Dir = std::filesystem::absolute("e2e-" + std::to_string(getpid()) + "-" + std::to_string(++serial)).string();
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);
    }
    void TearDown() override
    {
        AppTest::TearDown();
        if (!HasFailure())
            std::filesystem::remove_all(Dir);
    }

    // Records the script in the kit application (this process) as vel52-kit.SRD in
    // the test directory; the recorded screen goes to recorded.png.
    void Record(const std::function<void(TestApp&)>& script)
    {
        Args({"RECORD"});
        script(*App);
        RunApp();
        ASSERT_TRUE(WritePng(Gfx().Screen(), Dir + "/recorded.png"));
        App.reset();
        std::filesystem::copy_file(Name + ".SRD", Dir + "/vel52-kit.SRD",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    void WriteDemo(const std::vector<std::pair<Event, uint8_t>>& records)
    {
        DemoFile file;
        ASSERT_TRUE(file.Create(Dir + "/vel52-kit.SRD"));
        for (const auto& [event, shift] : records)
            ASSERT_TRUE(file.Write(event, shift));
    }
    // build/vel52-kit PLAY without a window, its last screen in played.png.
    ProcessResult Play(ProcessOptions options = {})
    {
        options.WorkingDirectory = Dir;
        options.Environment.push_back({"VEL52_DISPLAY", "headless"});
        options.Environment.push_back({"VEL52_SCREENSHOT", Dir + "/played.png"});
        options.Unset.push_back("VEL52_ADAPTER");
        ProcessResult result = RunProcess({KitProgram, "PLAY"}, options);
        EXPECT_FALSE(result.TimedOut) << result.Output;
        return result;
    }

    std::string Dir;
};

const std::pair<Event, uint8_t> AltX{Event::ForKey(KbAltX), ShiftAlt};
const std::pair<Event, uint8_t> QuitKey{Event::ForCommand(CmQuitKey), ShiftAlt};

TEST_F(ProgramTest, WithoutGraphicsTheProgramSaysSoAndEndsWithCode1)
{
    for (const std::string& program : {Program, KitProgram}) {
        SCOPED_TRACE(program);
        ProcessOptions options;
        options.WorkingDirectory = Dir;
        options.Environment = {{"VEL52_ADAPTER", "none"}, {"VEL52_DISPLAY", "headless"}};
        const ProcessResult result = RunProcess({program}, options);
        EXPECT_EQ(result.ExitCode, 1);
        EXPECT_EQ(result.Output, "Cannot initialize graphics on this hardware\n");
    }
}

TEST_F(ProgramTest, AWindowThatCannotOpenIsGraphicsThatCannotStart)
{
    for (const std::string& program : {Program, KitProgram}) {
        SCOPED_TRACE(program);
        ProcessOptions options;
        options.WorkingDirectory = Dir;
        options.Environment = {{"VEL52_DISPLAY", "sdl"}, {"SDL_VIDEODRIVER", "x11"}};
        options.Unset = {"DISPLAY", "WAYLAND_DISPLAY", "VEL52_ADAPTER"};
        const ProcessResult result = RunProcess({program}, options);
        EXPECT_EQ(result.ExitCode, 1);
        EXPECT_NE(result.Output.find("Cannot initialize graphics on this hardware\n"), std::string::npos)
            << result.Output;
    }
}

TEST_F(ProgramTest, RecordedSessionReplaysToTheSameScreenPixelForPixel)
{
    Record([](TestApp& app) {
        app.Key(KbF1); // help on the desktop
        app.Key(KbPgDn);
        app.Key(KbPgDn);
        app.Key(KbUp);
        app.Key(KbF10); // the menus
        app.Key(KbRight);
        app.Key(KbEnter); // Window opens
        app.Key(KbDown);
        app.Key(KbDown);
        app.Key(KbEnter);  // Next: nothing else to bring up
        app.Click(40, 10); // Window on the bar
        app.Key(KbEsc);
        app.Key(KbF1);             // help again: raised
        app.Click(200, 468);       // help from the status line
        app.Key(KbAlt0, ShiftAlt); // one window: nothing
        app.Key(KbAltX, ShiftAlt);
    });
    const ProcessResult result = Play();
    EXPECT_EQ(result.ExitCode, 1) << result.Output;
    const std::string recorded = ReadFile(Dir + "/recorded.png");
    const std::string played = ReadFile(Dir + "/played.png");
    ASSERT_FALSE(played.empty());
    EXPECT_TRUE(recorded == played) << "compare " << Dir << "/recorded.png and played.png";
}

TEST_F(ProgramTest, FileExitEndsWithCode0AndAltXWithCode1)
{
    Record([](TestApp& app) {
        app.Key(KbF10);
        app.Key(KbEnter);
        app.Key('x');
    });
    EXPECT_EQ(Play().ExitCode, 0);
    NewApp();
    Record([](TestApp& app) { app.Key(KbAltX, ShiftAlt); });
    EXPECT_EQ(Play().ExitCode, 1);
}

TEST_F(ProgramTest, CommandShellRunsInTheTerminalAndTheScreenIsRebuilt)
{
    // The plain screen to compare with.
    WriteDemo({AltX, QuitKey});
    ASSERT_EQ(Play().ExitCode, 1);
    std::filesystem::rename(Dir + "/played.png", Dir + "/plain.png");

    const std::string script = Dir + "/shell.sh";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\necho ran > \"$MARKER\"\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    WriteDemo({{Event::ForCommand(CmDosShell), 0}, AltX, QuitKey});
    ProcessOptions options;
    options.Terminal = true;
    options.Environment = {{"COMSPEC", script}, {"MARKER", Dir + "/marker"}};
    const ProcessResult result = Play(options);
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_NE(result.Output.find("Type EXIT to return..."), std::string::npos) << result.Output;
    EXPECT_EQ(ReadFile(Dir + "/marker"), "ran\n");
    EXPECT_TRUE(ReadFile(Dir + "/played.png") == ReadFile(Dir + "/plain.png")) << "the screen is rebuilt";
}

TEST_F(ProgramTest, ShellThatCannotStartOrNoTerminalIsReportedInABox)
{
    // Each run closes the box before the recorded Alt-X: Enter, and the CmOK the
    // box's button posted (a replay gives back the posted events too).
    const std::vector<std::pair<Event, uint8_t>> records = {
        {Event::ForCommand(CmDosShell), 0}, {Event::ForKey(KbEnter), 0}, {Event::ForCommand(CmOK), 0}, AltX, QuitKey};
    WriteDemo(records);
    ProcessOptions noTerminal;
    ProcessResult result = Play(noTerminal);
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Output.find("Type EXIT"), std::string::npos) << "no shell without a terminal";

    ProcessOptions missing;
    missing.Terminal = true;
    missing.Environment = {{"COMSPEC", Dir + "/no-such-shell"}};
    result = Play(missing);
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_NE(result.Output.find("Type EXIT to return..."), std::string::npos);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
