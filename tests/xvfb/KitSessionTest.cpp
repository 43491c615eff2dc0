// The desktop session of the kit's scenario test, run twice: headless with injected
// input, and in a real SDL window on an X server of its own (Xvfb on a free display
// number) with the input sent by the X server (xdotool). Both runs must leave the
// same framebuffer at every checkpoint, and the window must show that framebuffer
// (read back from the X server). Screenshots of the real run: xvfb-scenario-*.png.
// Skipped when Xvfb or xdotool is not installed. (RealWindowTest.cpp runs the whole
// kit application in a window.)
#include "tests/kit/DesktopScenario.h"

#include "platform/display/Display.h"
#include "platform/display/Platform.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PngPicture.h"
#include "tests/support/VirtualXServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

namespace fs = std::filesystem;

constexpr int Scale = 2;                   // the window shows every pixel as 2 x 2
constexpr uint64_t InputTimeoutMs = 10000; // for the X server to deliver one input

// Runs a program to its end (at most a minute) with its output in `out`, if asked
// for; answers its exit status, -1 when it could not be run or did not end.
int RunProgram(const std::vector<std::string>& args, std::string* out = nullptr)
{
    using testsupport::ChildStream;
    testsupport::ChildProcess program(args,
                                      testsupport::ChildOptions().Out(out ? ChildStream::Pipe() : ChildStream::Null()));
    if (out)
        *out = program.ReadAll(std::chrono::minutes(1));
    const std::optional<int> code = program.WaitFor(std::chrono::minutes(1));
    return code && *code >= 0 ? *code : -1;
}

// The X server's input, sent with xdotool to the program's window: one step of the
// root's script each, which returns when the event driver has received it.
class XInput final : public ScenarioInput {
public:
    XInput(TestRoot& root, std::string window) : Root(root), Window(std::move(window)) {}

    void Press(int x, int y) override
    {
        Root.Step([=, this] {
            MoveTo(x, y);
            Xdo({"mousedown", "1"});
            WaitFor([] { return (Events().MouseButtons() & 1) != 0; }, "the press");
        });
    }
    void MoveMouse(int x, int y) override
    {
        Root.Step([=, this] { MoveTo(x, y); });
    }
    void Release(int x, int y) override
    {
        Root.Step([=, this] {
            MoveTo(x, y);
            Xdo({"mouseup", "1"});
            WaitFor([] { return (Events().MouseButtons() & 1) == 0; }, "the release");
        });
    }
    void Key(uint16_t code) override
    {
        static const std::map<uint16_t, std::string> names = {{KbF5, "F5"}};
        ASSERT_TRUE(names.count(code)) << "no X name for key " << std::hex << code;
        const std::string name = names.at(code);
        Root.Step([=] {
            Xdo({"key", "--clearmodifiers", name});
            WaitFor(
                [code] {
                    uint16_t next = 0;
                    uint8_t shift = 0;
                    return Events().PeekKey(next, shift) && next == code;
                },
                "the key " + name);
        });
    }

    TestRoot& Root;
    std::string Window;

private:
    // The middle of the window's square for framebuffer pixel (x, y).
    void MoveTo(int x, int y)
    {
        Xdo({"mousemove", "--window", Window, std::to_string(Scale * x + Scale / 2),
             std::to_string(Scale * y + Scale / 2)});
        WaitFor([x, y] { return Events().MouseX() == x && Events().MouseY() == y; },
                "the pointer at " + std::to_string(x) + "," + std::to_string(y));
    }

    static void Xdo(std::vector<std::string> args)
    {
        args.insert(args.begin(), "xdotool");
        EXPECT_EQ(RunProgram(args), 0) << args[1];
    }

    // Blocks in the event driver's wait until the condition holds.
    static void WaitFor(const std::function<bool()>& done, const std::string& what)
    {
        const uint64_t deadline = TheClock().NowMs() + InputTimeoutMs;
        while (!done()) {
            if (TheClock().NowMs() > deadline) {
                ADD_FAILURE() << "the X server did not deliver " << what;
                return;
            }
            Events().ScheduleWake(100);
            Events().Wait();
        }
    }
};

bool LoadKitFont()
{
    std::ifstream in(VEL52_BINARY_DIR "/kitfont.bin", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    BitmapFont font;
    if (!font.Load(bytes))
        return false;
    Gfx().InstallUserFont("EQUI", font);
    return true;
}

// What the X libraries and the GL driver allocate for a window stays theirs (and some
// of it is never given back, even after the window is gone): the leak checker of a
// sanitizer build looks away while the window is in use. The same session's own
// allocations are checked in the headless half.
class SystemLibraryAllocations {
public:
#if defined(__SANITIZE_ADDRESS__)
    SystemLibraryAllocations()
    {
        __lsan_disable();
    }
    ~SystemLibraryAllocations()
    {
        __lsan_enable();
    }
#else
    SystemLibraryAllocations() {}
    ~SystemLibraryAllocations() {}
#endif
    SystemLibraryAllocations(const SystemLibraryAllocations&) = delete;
    SystemLibraryAllocations& operator=(const SystemLibraryAllocations&) = delete;
};

// The kit's state at the start of a run, as the application sets it up.
void StartKit()
{
    Events().Reset();
    Events().ShowPointer();
    Memory::SetLimit(-1);
    ResetClassColours();
    ColourScheme = SchemeColour;
    ::TopView = nullptr;
    ASSERT_EQ(StartGraphics(-1), Bgi::GrOk);
    ASSERT_TRUE(LoadKitFont());
    SelectKitFont();
    Gfx().ClearDevice();
}

using Screens = std::map<std::string, std::vector<uint8_t>>;

// The picture of the window as the X server shows it, as colour numbers of the
// framebuffer's palette (-1 for a colour that is not one of its 16).
std::vector<int> GrabWindow(const std::string& window, int& width, int& height)
{
    const fs::path file = fs::temp_directory_path() / ("vel52-xvfb-" + std::to_string(getpid()) + ".png");
    std::vector<int> colours;
    if (RunProgram({"import", "-window", window, "png:" + file.string()}) != 0)
        return colours;
    const PngPicture picture = ReadPngPicture(file.string());
    if (!picture.Pixels.empty()) {
        width = picture.Width;
        height = picture.Height;
        std::map<uint32_t, int> index;
        for (int c = 15; c >= 0; --c)
            index[Gfx().Screen().Palette[static_cast<size_t>(c)]] = c;
        for (const uint32_t value : picture.Pixels) {
            const auto found = index.find(value);
            colours.push_back(found == index.end() ? -1 : found->second);
        }
    }
    fs::remove(file);
    return colours;
}

// Counts the window pixels that differ from the framebuffer shown at the scale,
// centred in the window on black (full screen); -1 when the picture does not fit.
int WindowDifferences(const std::vector<int>& window, int width, int height, int scale = Scale)
{
    const Framebuffer& fb = Gfx().Screen();
    const int left = (width - fb.Width * scale) / 2, top = (height - fb.Height * scale) / 2;
    if (left < 0 || top < 0 || window.size() != static_cast<size_t>(width) * height)
        return -1;
    int wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int fx = (x - left) / scale, fy = (y - top) / scale;
            const bool inside = x >= left && y >= top && fx < fb.Width && fy < fb.Height;
            wrong += window[static_cast<size_t>(y) * width + x] != (inside ? fb.At(fx, fy) : 0);
        }
    return wrong;
}

class KitSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"DISPLAY", "VEL52_DISPLAY", "VEL52_SCALE"}) {
            const char* value = std::getenv(name);
            SavedEnvironment.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override
    {
        for (const auto& [name, value] : SavedEnvironment) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        if (Platform::Running())
            Platform::Stop();
        Events().Reset();
        ::TopView = nullptr;
        SetClock(nullptr);
    }
    // The test's own X server is gone afterwards: the variables go back.
    std::vector<std::pair<std::string, std::optional<std::string>>> SavedEnvironment;
};

} // namespace

TEST_F(KitSessionTest, DesktopSessionInAnXWindowLeavesTheSamePixelsAsHeadless)
{
    const auto xvfb = testsupport::FindOnPath("Xvfb");
    if (!xvfb)
        GTEST_SKIP() << "Xvfb is not installed";
    if (!testsupport::FindOnPath("xdotool"))
        GTEST_SKIP() << "xdotool is not installed";
    SetClock(nullptr); // real time: the X server's input arrives when it arrives

    // The reference: headless, input injected.
    Screens headless;
    {
        StartKit();
        TestRoot root;
        InjectedInput input(root);
        DesktopScenario scenario(root, input);
        scenario.Run([&](const std::string& name) { headless[name] = Gfx().Screen().Pixels; });
        EXPECT_FALSE(root.Starved);
    }
    ASSERT_EQ(headless.size(), DesktopScenario::Checkpoints.size());

    // The same in a window of its own X server.
    testsupport::VirtualXServer server;
    ASSERT_TRUE(server.Start("1400x1050x24")) << "Xvfb did not start";
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("VEL52_DISPLAY", "sdl", 1);
    setenv("VEL52_SCALE", std::to_string(Scale).c_str(), 1);
    SystemLibraryAllocations windowInUse;
    Platform::Start();
    ASSERT_NE(Platform::Screen(), nullptr);
    ASSERT_STREQ(Platform::Screen()->Name(), "sdl");
    StartKit();
    if (HasFatalFailure())
        return;
    std::string found;
    ASSERT_EQ(RunProgram({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^VEL52$"}, &found), 0);
    const std::string window = found.substr(0, found.find('\n'));
    ASSERT_FALSE(window.empty());
    // Keys go to the window that has the focus; without a window manager nobody else
    // gives it.
    EXPECT_EQ(RunProgram({"xdotool", "windowfocus", "--sync", window}), 0);

    const bool canGrab = testsupport::FindOnPath("import").has_value();
    Screens real;
    std::map<std::string, int> windowDifferences;
    {
        TestRoot root;
        XInput input(root, window);
        DesktopScenario scenario(root, input);
        scenario.Run([&](const std::string& name) {
            real[name] = Gfx().Screen().Pixels;
            WritePng(Gfx().Screen(), "xvfb-scenario-" + name + ".png");
            if (!canGrab)
                return;
            // The pointer is drawn over the picture: it goes for the look.
            Events().HidePointer();
            Platform::Screen()->Present(true);
            int width = 0, height = 0;
            const std::vector<int> shown = GrabWindow(window, width, height);
            windowDifferences[name] = shown.empty() ? -2 : WindowDifferences(shown, width, height);
            Events().ShowPointer();
        });
        EXPECT_FALSE(root.Starved);
    }
    Platform::Stop();
    server.Stop();

    for (const std::string& name : DesktopScenario::Checkpoints) {
        ASSERT_TRUE(real.count(name)) << name;
        EXPECT_TRUE(real[name] == headless[name]) << "the real window's framebuffer differs at " << name;
        if (canGrab) {
            EXPECT_EQ(windowDifferences[name], 0)
                << "the window does not show the framebuffer at " << name << " (-1: wrong size, -2: not read back)";
        }
    }
    if (!canGrab)
        std::printf("ImageMagick's import is not installed: the window's picture was not read back\n");
}

namespace {

// Every colour as a stripe, and a line and a circle across them.
void DrawTestPicture()
{
    Graphics& g = Gfx();
    const int width = g.GetMaxX() + 1, height = g.GetMaxY() + 1;
    for (int colour = 0; colour < 16; ++colour) {
        g.SetFillStyle(Bgi::SolidFill, colour);
        g.Bar(colour * width / 16, 0, (colour + 1) * width / 16 - 1, height - 1);
    }
    g.SetColor(15);
    g.Line(0, height - 1, width - 1, 0);
    g.SetColor(0);
    g.Circle(width / 2, height / 2, height / 3);
}

// The libraries of a GL stack this process has mapped, one a line.
std::string GlLibrariesMapped()
{
    std::ifstream maps("/proc/self/maps");
    std::string found;
    for (std::string line; std::getline(maps, line);) {
        const std::string file = line.substr(line.find_last_of(' ') + 1);
        const std::string name = fs::path(file).filename().string();
        if ((name.rfind("libGL", 0) == 0 || name.rfind("libEGL", 0) == 0 || name.rfind("libLLVM", 0) == 0) &&
            found.find(name) == std::string::npos)
            found += name + "\n";
    }
    return found;
}

// Presents until the X server shows the window at the size asked for (a resize
// takes the X server a moment), then counts the pixels that differ from the
// framebuffer at that scale.
int ShownDifferences(const std::string& window, int width, int height, int scale)
{
    int shownWidth = 0, shownHeight = 0;
    const uint64_t deadline = TheClock().NowMs() + InputTimeoutMs;
    std::vector<int> shown;
    do {
        Events().ScheduleWake(50);
        Events().Wait(); // the window's events, and a present
        Platform::Screen()->Present(true);
        shown = GrabWindow(window, shownWidth, shownHeight);
    } while ((shownWidth != width || shownHeight != height) && TheClock().NowMs() < deadline);
    if (shownWidth != width || shownHeight != height) {
        ADD_FAILURE() << "the window is " << shownWidth << "x" << shownHeight << ", not " << width << "x" << height;
        return -1;
    }
    return WindowDifferences(shown, width, height, scale);
}

} // namespace

TEST_F(KitSessionTest, WindowShowsTheFramebufferAfterAModeSwitchFullScreenAndAPaletteChange)
{
    const auto xvfb = testsupport::FindOnPath("Xvfb");
    if (!xvfb || !testsupport::FindOnPath("xdotool") || !testsupport::FindOnPath("import"))
        GTEST_SKIP() << "Xvfb, xdotool or ImageMagick's import is not installed";
    SetClock(nullptr);
    // A laptop's screen: 640 x 480 fits only once, 640 x 350 twice.
    testsupport::VirtualXServer server;
    ASSERT_TRUE(server.Start("1366x768x24")) << "Xvfb did not start";
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("VEL52_DISPLAY", "sdl", 1);
    unsetenv("VEL52_SCALE");
    SystemLibraryAllocations windowInUse;
    Platform::Start();
    ASSERT_NE(Platform::Screen(), nullptr);
    ASSERT_STREQ(Platform::Screen()->Name(), "sdl");
    Events().Reset(); // the pointer hidden: it goes for the look
    ASSERT_EQ(Gfx().InitGraph(), Bgi::GrOk);
    DrawTestPicture();
    std::string found;
    ASSERT_EQ(RunProgram({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^VEL52$"}, &found), 0);
    const std::string window = found.substr(0, found.find('\n'));
    ASSERT_FALSE(window.empty());
    EXPECT_EQ(RunProgram({"xdotool", "windowfocus", "--sync", window}), 0);

    struct Step {
        const char* Name;
        std::function<void()> Action;
        int Width, Height, Scale;
    };
    // No window manager runs on this X server: after Alt-Enter the test does what one
    // does on the window's full-screen request, it gives the window the size asked for.
    const auto altEnter = [&](int width, int height, int x, int y) {
        return [&window, width, height, x, y] {
            EXPECT_EQ(RunProgram({"xdotool", "key", "--clearmodifiers", "alt+Return"}), 0);
            EXPECT_EQ(RunProgram({"xdotool", "windowsize", "--sync", window, std::to_string(width),
                                  std::to_string(height), "windowmove", window, std::to_string(x), std::to_string(y)}),
                      0);
        };
    };
    const Step steps[] = {
        {"opened at the scale that fits", [] {}, 640, 480, 1},
        {"a mode switch to 640 x 350",
         [] {
             Gfx().SetGraphMode(1);
             DrawTestPicture();
         },
         1280, 700, 2},
        {"full screen", altEnter(1366, 768, 0, 0), 1366, 768, 2},
        {"a palette change", [] { Gfx().SetPalette(1, 0x0C); }, 1366, 768, 2},
        {"a bar drawn",
         [] {
             Gfx().SetFillStyle(Bgi::SolidFill, 1);
             Gfx().Bar(300, 100, 307, 113);
         },
         1366, 768, 2},
        {"back in the window", altEnter(1280, 700, 43, 34), 1280, 700, 2},
    };
    for (const Step& step : steps) {
        step.Action();
        EXPECT_EQ(ShownDifferences(window, step.Width, step.Height, step.Scale), 0)
            << "the window does not show the framebuffer after " << step.Name;
    }
    WritePng(Gfx().Screen(), "xvfb-surface-last.png");
    EXPECT_EQ(GlLibrariesMapped(), "") << "a window must not need a GL stack";
    Platform::Stop();
}

TEST_F(KitSessionTest, AWindowMapsNoGlLibrary)
{
    const auto xvfb = testsupport::FindOnPath("Xvfb");
    if (!xvfb)
        GTEST_SKIP() << "Xvfb is not installed";
    testsupport::VirtualXServer server;
    ASSERT_TRUE(server.Start("1400x1050x24")) << "Xvfb did not start";
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("VEL52_DISPLAY", "sdl", 1);
    SystemLibraryAllocations windowInUse;
    Platform::Start();
    ASSERT_STREQ(Platform::Screen()->Name(), "sdl");
    ASSERT_EQ(Gfx().InitGraph(), Bgi::GrOk);
    DrawTestPicture();
    Platform::Screen()->Present(true);
    EXPECT_EQ(GlLibrariesMapped(), "");
    Platform::Stop();
}

} // namespace VEL52_UNIT
} // namespace
