// vel52-native-screen OUT.png [KEY...]: the native program's first start,
// headless, in an empty scratch directory, given the keys one at a time as it
// asks for input; its framebuffer is written as a PNG the first time it waits
// with every key taken. Without keys that is the first screen (the warning that
// VEL52.CFG was made). A KEY is a BIOS key code in four hex digits (1C0D for
// Enter), "alt" (a lone Alt pressed and released) or "click:X,Y" (the left
// button pressed and released there, in framebuffer pixels). The browser tests compare the
// page's canvas after the same keys with it.
#include "app/AppState.h"
#include "app/ProgrammerApp.h"
#include "config/Config.h"
#include "kit/Globals.h"
#include "platform/Paths.h"
#include "platform/ScratchDirectory.h"
#include "platform/Utility.h"
#include "platform/display/EventDriver.h"
#include "platform/display/Graphics.h"
#include "platform/display/Platform.h"
#include "platform/display/PngWriter.h"
#include "resfile/ResourceStore.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>

namespace {

class NativeScreenApp : public ProgrammerApp {
public:
    NativeScreenApp(std::string output, std::deque<std::function<void()>> steps)
        : output_(std::move(output)), steps_(std::move(steps))
    {
    }
    bool Written = false;

protected:
    void InitResource() override { TryOpenResources("vel52"); }
    std::string HelpFile() const override { return FindCompanion("vel52", ".HLP"); }
    void WaitForInput() override
    {
        uint16_t code = 0;
        uint8_t shift = 0;
        if (!HasPendingEvent() && !Events().PeekKey(code, shift) && !Written) {
            if (!steps_.empty()) {
                steps_.front()();
                steps_.pop_front();
            } else {
                Written = WritePng(Gfx().Screen(), output_);
                Events().RequestQuit(QuitReason::Signal); // ends every loop, as SIGTERM does
            }
        }
        ProgrammerApp::WaitForInput();
    }

private:
    std::string output_;
    std::deque<std::function<void()>> steps_;
};

// The steps of the keys; false when one is neither four hex digits nor "alt".
bool ParseKeys(int argc, char** argv, std::deque<std::function<void()>>& steps)
{
    for (int i = 2; i < argc; ++i) {
        const std::string key = argv[i];
        if (key == "alt") {
            steps.push_back([] { Events().SetShiftState(ShiftAlt); });
            steps.push_back([] { Events().SetShiftState(0); });
            continue;
        }
        int x = 0, y = 0;
        if (std::sscanf(key.c_str(), "click:%d,%d", &x, &y) == 2) {
            steps.push_back([x, y] { Events().InjectMouse(1, x, y); });
            steps.push_back([x, y] { Events().InjectMouse(0, x, y); });
            continue;
        }
        if (key.size() != 4 || key.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return false;
        const auto code = static_cast<uint16_t>(std::stoul(key, nullptr, 16));
        steps.push_back([code] { Events().InjectKey(code); });
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::deque<std::function<void()>> steps;
    if (argc < 2 || !ParseKeys(argc, argv, steps)) {
        std::fprintf(stderr, "usage: vel52-native-screen OUT.png [KEY...] (KEY: 1C0D, alt or click:X,Y)\n");
        return 2;
    }
    const std::string output = std::filesystem::absolute(argv[1]).string();
    ScratchDirectory scratch("vel52-native-screen");
    std::error_code error;
    std::filesystem::copy_file(VEL52_BINARY_DIR "/VEL52.RES", scratch.File("vel52.RES"), error);
    std::filesystem::copy_file(VEL52_BINARY_DIR "/vel52.HLP", scratch.File("vel52.HLP"), error);
    ScratchDirectory::Inside here(scratch);
    if (!scratch.Valid() || error || !here.Entered()) {
        std::fprintf(stderr, "vel52-native-screen: no scratch directory, VEL52.RES or vel52.HLP\n");
        return 1;
    }
    // As the page has it: both ports lead to the simulator, no settings of the user's.
    setenv("VEL52_DISPLAY", "headless", 1);
    setenv("VEL52_COM1", "sim", 1);
    setenv("VEL52_COM2", "sim", 1);
    setenv("HOME", scratch.Path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    char* arguments[] = {argv[0], nullptr};
    SetCommandLine(1, arguments);
    Platform platform;
    TheAppState().ConfigCreated = !LoadConfig();
    TheAppState().SetMouseFaster(Config.MouseFaster);
    NativeScreenApp application(output, std::move(steps));
    application.Init();
    application.Run();
    return application.Written ? 0 : 1;
}
