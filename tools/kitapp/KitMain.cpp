// vel52-kit: the kit application as a program of its own, for trying and testing
// the framework apart from the programmer's parts. It reads the program's resource
// file VEL52.RES and help file vel52.HLP (the working directory first, then beside
// this program) and keeps its demo file as vel52-kit.SRD.
//
// F1 opens the help, File > Exit ends with exit code 0, Alt-X (the window's close
// button, SIGTERM) with exit code 1.
#include "platform/Paths.h"
#include "platform/Utility.h"
#include "platform/display/Platform.h"
#include "services/Resources.h"
#include "shell/KitApplication.h"

namespace {

class KitProgram final : public KitApplication {
protected:
    void InitResource() override { OpenResources("VEL52"); }
    std::string HelpFile() const override { return FindCompanion("vel52", ".HLP"); }
};

} // namespace

int main(int argc, char** argv)
{
    SetCommandLine(argc, argv);
    Platform platform;
    KitProgram application;
    application.Init();
    return application.Run();
}
