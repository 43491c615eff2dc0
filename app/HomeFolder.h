// The folder of the desktop start: the desktop entry starts the program as
// "vel52 --home-folder", so that VEL52.CFG, the work files and the files the user
// saves do not lie loose in the home folder. The switch makes the program's own
// folder, $XDG_DATA_HOME/vel52 (default ~/.local/share/vel52), the working
// directory before anything is read, creating it (mode 0700) at the first start.
// The file dialog still walks up from there, or takes a typed /home/NAME/.
#pragma once

#include <string>

inline constexpr const char* HomeFolderSwitch = "--home-folder";

// Whether the command line holds the switch (exactly, as --help and --version:
// the case-blind words after "-" or "/" are the kit's).
bool AsksForHomeFolder(int argc, const char* const* argv);
// $XDG_DATA_HOME/vel52, else ~/.local/share/vel52; empty without either variable.
std::string HomeFolderPath();
// Enters the folder, created when missing. A symbolic link or anything else but a
// folder of this user at its name is refused: false, and `message` says why
// ("vel52: cannot work in /home/ann/.local/share/vel52: a symbolic link").
bool EnterHomeFolder(std::string& message);
