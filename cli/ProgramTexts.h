// The program's own texts for vel52-cli: the string list of the resource file,
// taken from the copy appended to vel52-cli itself (or vel52-cli.RES beside it or
// in the working directory), else from the program's VEL52.RES or the vel52
// program beside it.
#pragma once

#include <string>

class ProgramTexts {
public:
    // True when a resource file with the string list was opened. False with the
    // places looked at, for the message.
    static bool Open(std::string& error);
    static void Close();
};
