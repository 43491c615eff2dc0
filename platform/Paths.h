// Where the program and its companion files are, and where temporary files go.
#pragma once

#include <string>

// The program's file name without directory and extension, from /proc/self/exe
// (e.g. "vel52"), and its directory with a trailing "/".
std::string ProgramName();
std::string ProgramDir();
std::string ProgramPath(); // the executable itself

// A companion file NAME.EXT looked up first in the current directory, then in the
// program's directory, then in the data directory of an installed program
// (PREFIX/share/vel52 beside PREFIX/bin); the extension matches in any case
// (".RES", ".res"). Empty when not found.
std::string FindCompanion(const std::string& name, const std::string& extension);
// Where an installed program keeps its data: ProgramDir() + "../share/vel52/".
std::string InstalledDataDir();

// A program that comes with this one (the simulator): beside the program when it
// is there, else the first executable of that name on PATH, else the path beside
// the program (which then names the place it was expected in messages).
std::string FindCompanionProgram(const std::string& name);

// TEMP, else TMPDIR, else /tmp, when it is a directory we can enter; else the
// program's directory. Always ends in "/".
std::string TempDir();
// Eight characters, each of 0-9 and A-Y.
std::string RandomFileName();
// Creates a new file exclusively (O_EXCL) with mode 0600 in `directory` named
// RandomFileName() + suffix, trying new names on a clash. Returns the open fd and
// sets `path`; -1 on failure.
int CreateTempFile(const std::string& directory, const std::string& suffix, std::string& path);
