// Running another program in the foreground, as the DOS shell command does: the
// program has the terminal until it ends, and Ctrl-C and Ctrl-\ typed there are
// its own, not ours (as the C library's system() has it).
#pragma once

#include <string>

// Starts `program` (searched in PATH, no arguments, our environment) and waits for
// it to end. While it runs SIGINT and SIGQUIT are ignored here; the child starts
// with their default actions. 0 when it ran (whatever its exit status), else the
// errno of the failed start (ENOENT, ENOMEM, ...).
int RunForeground(const std::string& program);

// True when standard input is a terminal, which a program run in the foreground
// would read from.
bool InputIsTerminal();
