// The files of a vel52-cli run: loading an image to program or compare with
// (Intel HEX, Motorola S-records, ELF or binary, told by content as
// cli/ImageFormat.h says, over a buffer of FFh), checking it whole and that it
// fits the chip, and saving what was read. A HEX or S-record image is held to
// stricter rules than the program's Open: the end record is the only sign that
// nothing is missing, and records that contradict each other are refused, each
// with the line and the cause. The name "-" is standard input for
// an image to load and standard output for one to save.
#pragma once

#include "buffer/Buffer.h"
#include "buffer/RecordCheck.h"
#include "cli/CliOptions.h"
#include "cli/ExitCode.h"

#include <optional>
#include <string>
#include <string_view>

class TerminalUserInterface;

struct ImageFile {
    // The most text any image is read as: more than any valid Intel HEX file for
    // 64 KB of addresses, so that a device or an endless pipe cannot hold the run.
    static constexpr size_t MaxBytes = 16u << 20;

    std::string Shown; // the name as the user gave it, for messages ("standard input" for "-")
    std::string Path;  // absolute, still right after the run changed directory
    FileFormat Chosen = FileFormat::ByExtension; // -f, for loading
    FileFormat Format = FileFormat::Binary;      // by -f or extension, for saving
    bool ForceBinary = false;                    // --force-binary: an object file's bytes are wanted
    bool EndRecordOptional = false;              // --no-eof-ok

    ImageFile() = default;
    enum class Use : unsigned char { Load, Save }; // "-" is standard input or output
    ImageFile(const std::string& name, FileFormat chosen, Use use);

    bool Standard = false; // "-": standard input or output

    // Loads the file into `image` (all FFh first; a binary file from `address`
    // on). A file with data beyond the chip's `flashSize` bytes is refused: those
    // bytes would be left out of the chip without a word. So are an empty file,
    // plain text, a name that is neither a regular file nor a pipe, and more than
    // MaxBytes. After a refusal `image` holds what was loaded until then: the run
    // ends there.
    ExitCode Load(TerminalUserInterface& ui, int address, int flashSize, const std::string& chip,
                  BufferImage& image) const;
    // Whether the file can be written, tried before the chip is read so that a
    // read-out is not lost for want of a directory.
    ExitCode CheckWritable(TerminalUserInterface& ui) const;
    // Writes image[0 .. size-1] as SaveHex or SaveBinary writes the buffer,
    // replacing the file as a whole or not at all.
    ExitCode Save(TerminalUserInterface& ui, const BufferImage& image, int size) const;

private:
    ExitCode ReadBytes(TerminalUserInterface& ui, std::string& bytes, std::string& refusal) const;
    ExitCode LoadBytes(TerminalUserInterface& ui, std::string_view bytes, int address, BufferImage& image,
                       std::optional<uint32_t>& beyond) const;
    ExitCode LoadHexImage(TerminalUserInterface& ui, std::string_view bytes, BufferImage& image,
                          std::optional<uint32_t>& beyond) const;
    ExitCode LoadSRecordImage(TerminalUserInterface& ui, std::string_view bytes, BufferImage& image,
                              std::optional<uint32_t>& beyond) const;
    ExitCode LoadElf(TerminalUserInterface& ui, std::string_view bytes, BufferImage& image,
                     std::optional<uint32_t>& beyond) const;
    ExitCode RefuseObjectFile(TerminalUserInterface& ui, std::string_view bytes) const;
    RecordStrictness Strictness() const;
    ExitCode SaveToStandardOutput(TerminalUserInterface& ui, const BufferImage& image, int size) const;
};
