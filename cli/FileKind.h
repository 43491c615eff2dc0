// What a name leads to, in the words of a message, for the files a production
// run keeps its records in (the log, the serial number file). Only a regular
// file will do: a named pipe without a reader holds open() for ever, and a
// device or a socket takes lines it does not keep.
#pragma once

#include <string>
#include <sys/stat.h>

// Empty for a regular file; else why it is refused ("a named pipe, not a
// regular file").
inline std::string NotRegularFile(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    const char* kind = S_ISFIFO(mode)   ? "a named pipe"
                       : S_ISSOCK(mode) ? "a socket"
                       : S_ISDIR(mode)  ? "a directory"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                       : S_ISLNK(mode)  ? "a symbolic link"
                                        : "something else";
    return std::string(kind) + ", not a regular file";
}
