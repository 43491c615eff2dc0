// The exit codes of vel52-cli, one per kind of failure, so that a build script or
// a production bench can tell a bad file from a missing programmer or a bad chip.
#pragma once

enum class ExitCode : int {
    Success = 0,
    Usage = 1,           // the command line is wrong
    File = 2,            // a file cannot be read, is not valid Intel HEX, or cannot be written
    NoCommunication = 3, // the port cannot be opened, or the programmer does not answer
    WrongProgrammer = 4, // wrong firmware version, a signature other than the chip named, or none (an empty socket)
    Mismatch = 5,        // the chip differs from the file, or is not blank
    ProgrammerError = 6, // the programmer reported an error
    Interrupted = 130,   // Ctrl-C; 128 + the signal for SIGTERM (143), SIGHUP (129) and a closed output pipe (141)
};

inline int ExitStatus(ExitCode code)
{
    return static_cast<int>(code);
}
