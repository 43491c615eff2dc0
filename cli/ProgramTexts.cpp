// Finding the resource file of vel52-cli.
#include "cli/ProgramTexts.h"

#include "link/Protocol.h"
#include "resfile/ResourceStore.h"

bool ProgramTexts::Open(std::string& error)
{
    // The program's own name first (its appended copy), then the program's.
    const std::string names[] = {ProgramName(), "VEL52", "vel52"};
    for (const std::string& name : names) {
        // A file without a string list opens as well: it must hold our texts.
        if (TryOpenResources(name) && !GetString(LinkText::NoCommunication).empty())
            return true;
        CloseResources();
    }
    error = "the program's texts are missing: no resource file with them (" + ProgramName() +
            " carries one appended; else " + ProgramName() + ".RES or VEL52.RES in the working directory or in " +
            ProgramDir() + ")";
    return false;
}

void ProgramTexts::Close()
{
    CloseResources();
}
