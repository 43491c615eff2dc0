// Reading a whole file into memory, safely for names that come from the user: the
// open never blocks (a FIFO without a writer, a device that waits for a carrier),
// only regular files are read unless the caller takes pipes too, and the read is
// bounded, so /dev/zero or a file of gigabytes cannot hold the program up.
//
//     std::string text;
//     if (ReadWholeFile(name, {.MaxBytes = 16 << 20}, text) != WholeFileStatus::Read)
//         ... "Cannot find and/or read file."
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

enum class WholeFileStatus : uint8_t {
    Read,        // `contents` holds the file
    CannotOpen,  // missing, no permission, ...
    NotRegular,  // a directory, a device, a socket (or a pipe the caller did not take)
    TooLarge,    // more than MaxBytes (and the caller wanted all of it)
    ReadFailed,  // a read fault
    Interrupted, // the caller's Interrupted said so while waiting for a pipe
};

struct WholeFileRead {
    size_t MaxBytes = 0;
    // Take only the first MaxBytes and stop there instead of refusing a longer file.
    bool FrontOnly = false;
    // Also read FIFOs and pipes (/dev/stdin, a shell's <(...)) to their end. A pipe
    // nobody writes to reads as empty at once.
    bool AcceptPipes = false;
    // Asked whenever a wait for a pipe's next bytes is broken by a signal.
    std::function<bool()> Interrupted;
};

// Reads the file. An open or read that fails in a way the user can mend asks the
// system-error function whether to try again (platform/SystemError.h).
WholeFileStatus ReadWholeFile(const std::string& path, const WholeFileRead& how, std::string& contents);
// The same from a descriptor the caller owns (standard input); not closed.
WholeFileStatus ReadWholeDescriptor(int fd, const WholeFileRead& how, std::string& contents);

// Writes all of `data` to the descriptor, going on after a signal or a short
// write; false when a write fails.
bool WriteAll(int fd, std::string_view data);
