// Entry point of the program: the main sequence. The buffer starts as FFh
// everywhere and no processor is selected (the link and buffer units start so);
// the configuration is read (a missing file is created with defaults, which the
// start-up then tells the user about), the mouse speed set, and the application
// runs until File > Exit (exit code 0) or Alt-X (exit code 1). The program's own
// temporary files are deleted after a normal end.
#include "app/Config.h"
#include "app/ProgramState.h"
#include "app/ProgrammerApp.h"
#include "kit/Globals.h"
#include "platform/Utility.h"
#include "platform/WorkFile.h"
#include "platform/display/Platform.h"

#include <array>

namespace {

// Exact names, in their case: files of other programs in the directory (a
// "buffer.tmp" among them) are left alone.
constexpr std::array<const char*, 3> OwnTemporaryFiles = {"BUFFER.TMP", "READ.TMP", "COMP.TMP"};

int RunProgram()
{
    ProgrammerApp application;
    application.Init();
    return application.Run();
}

} // namespace

int main(int argc, char** argv)
{
    SetCommandLine(argc, argv);
    Platform platform;
    ConfigCreated = !LoadConfig();
    MouseDivisor = MouseDivisorFor(Config.MouseFaster);
    const int exitCode = RunProgram();
    for (const char* name : OwnTemporaryFiles)
        RemoveWorkFile(name); // only what is still our own file
    return exitCode;
}
