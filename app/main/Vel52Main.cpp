// Entry point of the program: the main sequence. The buffer starts as FFh
// everywhere and no processor is selected (the link and buffer units start so);
// the configuration is read (a missing file is created with defaults, which the
// start-up then tells the user about), the mouse speed set, and the application
// runs until File > Exit (exit code 0) or Alt-X (exit code 1). The program's own
// temporary files are deleted after a normal end. Started with --home-folder (as
// the desktop entry starts it), it works in its own folder (app/HomeFolder.h).
#include "app/AppState.h"
#include "app/HomeFolder.h"
#include "app/ProgrammerApp.h"
#include "config/Config.h"
#include "kit/Globals.h"
#include "link/SerialTrace.h"
#include "platform/Utility.h"
#include "platform/Version.h"
#include "platform/WorkFile.h"
#include "platform/display/Platform.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Exact names, in their case: files of other programs in the directory (a
// "buffer.tmp" among them) are left alone.
constexpr std::array<const char*, 3> OwnTemporaryFiles = {"BUFFER.TMP", "READ.TMP", "COMP.TMP"};

const char* const UsageText = R"USAGE(Usage: vel52 [--home-folder] [switches]

The control program of the VEL52 serial device programmer for AT89C51/52,
AT89C1051/2051 and AT89LV51/52 microcontrollers. It keeps its settings in
VEL52.CFG in the working directory; F1 opens the help.

Switches (in any case, optionally after "-" or "/"):
  MONO, GRAY, COLOR      the colour scheme
  GRAPHICMODE0..2        640 x 200, 640 x 350 or 640 x 480
  RECORD                 record the input into vel52.SRD
  PLAY, DEMO             replay vel52.SRD, without and with pauses
  --home-folder          work in the program's own folder, ~/.local/share/vel52
                         (under XDG_DATA_HOME when set), made at the first
                         start; the desktop entry starts the program so
  --help                 this text
  --version              the program's version

Environment:
  VEL52_COM1, VEL52_COM2 the device of each port, over the one chosen in
                         Settings > Serial line > Device (kept in
                         ~/.config/vel52/ports.conf, under XDG_CONFIG_HOME
                         when set; default /dev/ttyS0, /dev/ttyS1); "sim"
                         starts the programmer simulator
  VEL52_SIM, VEL52_SIM_ARGS  the simulator to start (default vel52-sim beside
                         the program, else on PATH) and its options
  VEL52_TRACE=FILE       write every line sent and received into FILE
  VEL52_DISPLAY=headless run without a window
  VEL52_SCALE=N          window scale 1-8
  VEL52_SCREENSHOT=FILE  write the screen to FILE (PNG) at the end
  VEL52_ADAPTER=EGA|none emulate an EGA or no graphics adapter
  VEL52_MEMORY=N         pretend the heap has N bytes
  TEMP, TMPDIR           where saved window backgrounds go
  COMSPEC, SHELL         the command interpreter of File > DOS shell
)USAGE";

// --help and --version are answered before anything starts: true when one was.
bool AnsweredInformationSwitch(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("vel52 %s\n", ProgramVersion());
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(UsageText, stdout);
            return true;
        }
    }
    return false;
}

// VEL52_TRACE names a file for the serial trace. One that cannot be written is
// reported and the program runs without it.
void StartTrace()
{
    const char* path = std::getenv("VEL52_TRACE");
    std::string error;
    if (path && *path && !TheSerialTrace().OpenFile(path, error))
        std::fprintf(stderr, "vel52: %s\n", error.c_str());
}

int RunProgram()
{
    ProgrammerApp application;
    application.Init();
    return application.Run();
}

} // namespace

int main(int argc, char** argv)
{
    if (AnsweredInformationSwitch(argc, argv))
        return 0;
    // Before anything is read: the configuration, the trace and the help are
    // looked for in the working directory.
    std::string refusal;
    if (AsksForHomeFolder(argc, argv) && !EnterHomeFolder(refusal)) {
        std::fprintf(stderr, "%s\n", refusal.c_str());
        return 1;
    }
    SetCommandLine(argc, argv);
    StartTrace();
    Platform platform;
    TheAppState().ConfigCreated = !LoadConfig();
    TheAppState().SetMouseFaster(Config.MouseFaster);
    const int exitCode = RunProgram();
    for (const char* name : OwnTemporaryFiles)
        RemoveWorkFile(name); // only what is still our own file
    return exitCode;
}
