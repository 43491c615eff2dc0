// The files of a vel52-cli run: loading an image to program or compare with
// (Intel HEX or binary, over a buffer of FFh, with the program's loaders and
// their messages), checking it fits the chip, and saving what was read.
#pragma once

#include "app/cli/CliOptions.h"
#include "app/cli/ExitCode.h"
#include "buffer/Buffer.h"

#include <string>

class TerminalUserInterface;

struct ImageFile {
    std::string Shown; // the name as the user gave it, for messages
    std::string Path;  // absolute, still right after the run changed directory
    FileFormat Format = FileFormat::Binary;

    ImageFile() = default;
    ImageFile(const std::string& name, FileFormat chosen);

    // Loads the file into `image` (all FFh first; a binary file from `address`
    // on). A file with data beyond the chip's `flashSize` bytes is refused: those
    // bytes would be left out of the chip without a word.
    ExitCode Load(TerminalUserInterface& ui, int address, int flashSize, const std::string& chip,
        BufferImage& image) const;
    // Whether the file can be written, tried before the chip is read so that a
    // read-out is not lost for want of a directory.
    ExitCode CheckWritable(TerminalUserInterface& ui) const;
    // Writes image[0 .. size-1] as SaveHex or SaveBinary writes the buffer,
    // replacing the file as a whole or not at all.
    ExitCode Save(TerminalUserInterface& ui, const BufferImage& image, int size) const;
};
