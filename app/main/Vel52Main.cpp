// Entry point of the program: the kit application with its menu bar of the kit's
// commands and an empty desktop. F1 opens the help file, File > Exit ends it with
// exit code 0, Alt-X (also the window's close button, SIGTERM) with exit code 1.
#include "app/KitApplication.h"
#include "platform/Platform.h"
#include "platform/Utility.h"

int main(int argc, char** argv)
{
    SetCommandLine(argc, argv);
    Platform platform;
    KitApplication application;
    application.Init();
    return application.Run();
}
