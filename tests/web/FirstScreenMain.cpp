// vel52-first-screen OUT.png: the native program's first start, headless, in an
// empty scratch directory, its framebuffer written as a PNG the moment it first
// waits for the user (the warning that VEL52.CFG was made). The browser tests
// compare the page's canvas with it.
#include "app/ProgramState.h"
#include "app/ProgrammerApp.h"
#include "config/Config.h"
#include "kit/Globals.h"
#include "platform/ScratchDirectory.h"
#include "platform/display/EventDriver.h"
#include "platform/display/Graphics.h"
#include "platform/display/Platform.h"
#include "platform/display/PngWriter.h"
#include "platform/Utility.h"
#include "resfile/ResourceStore.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class FirstScreenApp : public ProgrammerApp {
public:
    explicit FirstScreenApp(std::string output) : output_(std::move(output)) {}
    bool Written = false;

protected:
    void InitResource() override { TryOpenResources("vel52"); }
    void WaitForInput() override
    {
        if (!Written) {
            Written = WritePng(Gfx().Screen(), output_);
            Events().RequestQuit(QuitReason::Signal); // ends every loop, as SIGTERM does
        }
        ProgrammerApp::WaitForInput();
    }

private:
    std::string output_;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vel52-first-screen OUT.png\n");
        return 2;
    }
    const std::string output = std::filesystem::absolute(argv[1]).string();
    ScratchDirectory scratch("vel52-first-screen");
    std::error_code error;
    std::filesystem::copy_file(VEL52_BINARY_DIR "/VEL52.RES", scratch.File("vel52.RES"), error);
    ScratchDirectory::Inside here(scratch);
    if (!scratch.Valid() || error || !here.Entered()) {
        std::fprintf(stderr, "vel52-first-screen: no scratch directory or no VEL52.RES\n");
        return 1;
    }
    setenv("VEL52_DISPLAY", "headless", 1);
    char* arguments[] = {argv[0], nullptr};
    SetCommandLine(1, arguments);
    Platform platform;
    ConfigCreated = !LoadConfig();
    MouseDivisor = MouseDivisorFor(Config.MouseFaster);
    FirstScreenApp application(output);
    application.Init();
    application.Run();
    return application.Written ? 0 : 1;
}
