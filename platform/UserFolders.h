// The per-user base folders of the desktop (XDG): the program keeps the serial
// devices chosen for its ports in $XDG_CONFIG_HOME/vel52 and, started from the
// desktop entry, its files in $XDG_DATA_HOME/vel52. Folders the program makes there
// are the user's alone.
//
//     std::string error;
//     if (!EnterOwnFolder(UserDataHome() + "/vel52", error))
//         ... error: "a symbolic link"
#pragma once

#include <string>

// $XDG_CONFIG_HOME, else $HOME/.config. A relative value does not count (the base
// folders are absolute paths); empty when neither variable gives one.
std::string UserConfigHome();
// $XDG_DATA_HOME, else $HOME/.local/share, by the same rules.
std::string UserDataHome();

// Makes sure `path` (absolute) is a folder: the missing folders on the way to it,
// and it, are created with mode 0700, as the base folders are. Links are followed.
// False, with the reason in `error` (the system's text, or "not a folder").
bool MakeFolders(const std::string& path, std::string& error);
// Makes `path` (absolute) a folder of this user's own and the working directory:
// created as MakeFolders creates it, or an existing folder taken as it is. Refused,
// with the reason in `error` ("a symbolic link", "not a folder", "another user's
// folder", or the system's text): a symbolic link or anything but a folder at
// the name, or a folder of someone else. The folder checked is the one entered: a
// link swapped in meanwhile is refused, not followed. Links on the way to it are
// the user's own arrangement of the home folder and followed.
bool EnterOwnFolder(const std::string& path, std::string& error);
