// Loading and saving the files of a vel52-cli run.
#include "cli/ImageFile.h"

#include "buffer/BinaryFile.h"
#include "buffer/HexFile.h"
#include "buffer/ObjectFile.h"
#include "buffer/SRecordFile.h"
#include "cli/ImageFormat.h"
#include "cli/TerminalUserInterface.h"
#include "link/Protocol.h"
#include "platform/AtomicFile.h"
#include "platform/Utility.h"
#include "platform/WholeFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads an image from a file or standard input into a buffer, and writes a buffer back out. Load
// fetches the bytes through ReadBytes, lets LoadBytes pick a loader by the detected format, and
// then holds the result against the chip's size. Two results travel beside the exit code: refusal,
// the words for a failed read, which Load prints, and beyond, the address of data that found no
// place in the buffer. Format errors are printed where they are found, so refusal stays empty for
// them. Standard parts the stream paths from those that use Path.
std::string Hex4(uint32_t value)
{
    return NumberToHex(value, 4);
}

// The first byte other than FFh from `from` on, in the buffer.
std::optional<int> FirstDataFrom(const BufferImage& image, int from)
{
    // A start equal to the buffer's size searches nothing and gives nullopt; a larger one would be
    // outside the array.
    auto found = std::find_if(image.begin() + from, image.end(), [](uint8_t b) { return b != 0xFF; });
    if (found == image.end())
        return std::nullopt;
    return static_cast<int>(found - image.begin());
}

// The address of the first byte other than FFh that a binary image loaded at
// `address` puts beyond the buffer (LoadBinaryBytes leaves those out).
std::optional<uint32_t> BinaryDataBeyond(std::string_view bytes, int address)
{
    // The address must not exceed BufferSize, or the cast would turn a negative difference into a
    // huge room.
    size_t room = static_cast<size_t>(BufferSize - address);
    if (bytes.size() <= room)
        return std::nullopt;
    auto found = std::find_if(bytes.begin() + static_cast<std::ptrdiff_t>(room), bytes.end(),
                              [](char c) { return static_cast<uint8_t>(c) != 0xFF; });
    if (found == bytes.end())
        return std::nullopt;
    // The offset counts from the file's start, so it already includes room: with a room of 100 and
    // 103 bytes ending in FF FF 00, it is 102 and the result is address + 102.
    return static_cast<uint32_t>(address) + static_cast<uint32_t>(found - bytes.begin());
}

// Why a file that could not be opened cannot be: the system's words ("No such
// file or directory", "Permission denied"). The open does not block.
std::string WhyNotOpened(const std::string& path)
{
    // This second open serves only to get errno. O_NONBLOCK keeps a FIFO without a writer from
    // holding the run, and O_NOCTTY keeps a terminal from becoming the controlling one.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    ::close(fd);
    // The cause may have gone since the first attempt, which leaves no errno to report.
    return "it could not be opened";
}

bool IsDirectory(const std::string& path)
{
    // stat follows symbolic links, so a link to a directory counts as one; a failed stat counts as
    // no directory.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// ReadBytes takes an empty text as no refusal, so a new failing status needs a case of its own
// here. The 16 MB in the text repeats MaxBytes and has to change with it.
const char* RefusalOf(WholeFileStatus status)
{
    switch (status) {
    case WholeFileStatus::NotRegular: return "neither a regular file nor a pipe";
    case WholeFileStatus::TooLarge: return "more than 16 MB, larger than any image";
    case WholeFileStatus::ReadFailed: return "a read failed";
    default: return "";
    }
}

} // namespace

ImageFile::ImageFile(const std::string& name, FileFormat chosen, Use use)
    : Shown(name), Chosen(chosen), Format(FormatOf(name, chosen)), Standard(name == "-")
{
    // Path stays empty here, so the other methods must test Standard before they use it.
    if (Standard) {
        Shown = use == Use::Load ? "standard input" : "standard output";
        return;
    }
    // The overload with an error code does not throw; if it yields no path, the name is used as
    // given. The current directory at construction is the one that counts.
    std::error_code ignored;
    Path = std::filesystem::absolute(name, ignored).string();
    if (Path.empty())
        Path = name;
}

// The whole file, once: the format is told and the image loaded from these
// bytes, so a pipe or a file that changes meanwhile cannot give two answers.
ExitCode ImageFile::ReadBytes(TerminalUserInterface& ui, std::string& bytes, std::string& refusal) const
{
    WholeFileRead how;
    how.MaxBytes = MaxBytes;
    how.AcceptPipes = true;
    how.Interrupted = [&ui] { return ui.Interrupted(); };
    WholeFileStatus status = Standard ? ReadWholeDescriptor(STDIN_FILENO, how, bytes) : ReadWholeFile(Path, how, bytes);
    // Leaves refusal empty, so an interrupted run ends without an error message from Load.
    if (status == WholeFileStatus::Interrupted)
        return ExitCode::Interrupted;
    if (status == WholeFileStatus::CannotOpen) {
        refusal = Standard ? std::string("standard input cannot be read") : WhyNotOpened(Path);
        return ExitCode::File;
    }
    if (status == WholeFileStatus::NotRegular && !Standard && IsDirectory(Path))
        refusal = "a directory";
    else
        refusal = status != WholeFileStatus::Read ? RefusalOf(status) : bytes.empty() ? "empty" : "";
    return refusal.empty() ? ExitCode::Success : ExitCode::File;
}

// Only a binary image uses address; the other formats carry their own addresses. Success may still
// come with beyond set, which Load then refuses.
ExitCode ImageFile::LoadBytes(TerminalUserInterface& ui, std::string_view bytes, int address, BufferImage& image,
                              std::optional<uint32_t>& beyond) const
{
    switch (DetectImageFormat(Shown, {Chosen, ForceBinary}, bytes, Standard)) {
    case ImageFormat::Hex: return LoadHexImage(ui, bytes, image, beyond);
    case ImageFormat::SRecord: return LoadSRecordImage(ui, bytes, image, beyond);
    case ImageFormat::Elf: return LoadElf(ui, bytes, image, beyond);
    case ImageFormat::Binary:
        // Worked out from the raw bytes, because the loader's result does not tell what was left
        // out.
        beyond = BinaryDataBeyond(bytes, address);
        return LoadBinaryBytes(bytes, address, image, ui) ? ExitCode::Success : ExitCode::File;
    case ImageFormat::Object: return RefuseObjectFile(ui, bytes);
    case ImageFormat::Text:
        ui.Error(Shown + ": plain text, not an image: assemble or convert it into Intel HEX, S-records or a binary "
                         "image first");
        return ExitCode::File;
    case ImageFormat::Untold:
        ui.Error(Shown +
                 ": neither Intel HEX nor S-records by its content; -f bin, -f hex or -f srec tells its format");
        return ExitCode::File;
    }
    return ExitCode::File;
}

// Shared by the HEX and S-record loaders, so --no-eof-ok relaxes both alike; the other strict
// rules stay as StrictRecords has them.
RecordStrictness ImageFile::Strictness() const
{
    RecordStrictness strict = StrictRecords;
    strict.EndRequired = !EndRecordOptional;
    return strict;
}

// The strict check first, which names the line and the cause; then the
// program's own loader, whose rules it contains.
ExitCode ImageFile::LoadHexImage(TerminalUserInterface& ui, std::string_view bytes, BufferImage& image,
                                 std::optional<uint32_t>& beyond) const
{
    RecordProblem problem;
    // Nonzero means a problem was found; the image has not been touched by then.
    if (CheckHexTextDetailed(bytes, Strictness(), problem) != 0) {
        // The hint hangs on the wording: rfind with position 0 tests whether the cause starts with
        // "no end record", so rewording that cause would lose it.
        std::string hint = problem.Cause.rfind("no end record", 0) == 0 ? " (--no-eof-ok takes it as it is)" : "";
        ui.Error(Shown + ": not valid Intel HEX: " + RecordProblemText(problem) + hint);
        return ExitCode::File;
    }
    return LoadHexFromText(bytes, image, ui, &beyond) ? ExitCode::Success : ExitCode::File;
}

ExitCode ImageFile::LoadSRecordImage(TerminalUserInterface& ui, std::string_view bytes, BufferImage& image,
                                     std::optional<uint32_t>& beyond) const
{
    RecordProblem problem;
    if (LoadSRecordText(bytes, Strictness(), image, beyond, problem))
        return ExitCode::Success;
    ui.Error(Shown + ": not valid S-records: " + RecordProblemText(problem));
    return ExitCode::File;
}

ExitCode ImageFile::LoadElf(TerminalUserInterface& ui, std::string_view bytes, BufferImage& image,
                            std::optional<uint32_t>& beyond) const
{
    std::string error;
    if (LoadElfImage(bytes, image, beyond, error))
        return ExitCode::Success;
    ui.Error(Shown + ": an ELF file that cannot be loaded: " + error);
    return ExitCode::File;
}

ExitCode ImageFile::RefuseObjectFile(TerminalUserInterface& ui, std::string_view bytes) const
{
    // The byte order mark is skipped as in the detection, so both see the same kind. An ELF file
    // gets here only under -f bin without --force-binary.
    ObjectKind kind = DetectObjectFile(SkipByteOrderMark(bytes));
    if (kind == ObjectKind::Elf)
        ui.Error(Shown + ": an ELF file, not a binary image: without -f bin its loadable segments are programmed at "
                         "their physical addresses");
    else
        ui.Error(Shown + ": " + ObjectKindHint(kind));
    return ExitCode::File;
}

ExitCode ImageFile::Load(TerminalUserInterface& ui, int address, int flashSize, const std::string& chip,
                         BufferImage& image) const
{
    // Cells the file does not name must read as erased; leftovers past flashSize would otherwise
    // be taken for the file's data below.
    image.fill(0xFF);
    ui.Mute(CliText::BeyondBuffer); // said below, with the chip's size
    ui.BeginStep(Shown);
    std::string bytes, refusal;
    std::optional<uint32_t> beyond;
    ExitCode code = ReadBytes(ui, bytes, refusal);
    if (code == ExitCode::Success)
        code = LoadBytes(ui, bytes, address, image, beyond);
    // Runs for failures too, so the step begun above is closed on every path.
    ui.EndStep(code == ExitCode::Success);
    if (!refusal.empty())
        ui.Error(Shown + ": " + ui.TextUtf8(CliText::CannotFindFile) + " (" + refusal + ")");
    if (code != ExitCode::Success)
        return code;
    // Two places can hold excess data: the buffer past the chip's end, and addresses past the
    // buffer. For a chip of 8192 bytes with a byte set at index 8192, the message names 0000-1FFF
    // and 2000h. FFh bytes in the buffer past the chip are let through, being equal to erased
    // cells.
    std::optional<int> data = FirstDataFrom(image, flashSize);
    if (data || beyond) {
        uint32_t where = data ? static_cast<uint32_t>(*data) : *beyond;
        ui.Error(Shown + ": the file holds data beyond the " + std::to_string(flashSize) + " bytes of the " + chip +
                 " (0000-" + Hex4(static_cast<uint32_t>(flashSize - 1)) + "), at " + Hex4(where) + "h");
        return ExitCode::File;
    }
    return ExitCode::Success;
}

ExitCode ImageFile::CheckWritable(TerminalUserInterface& ui) const
{
    if (Standard)
        return ExitCode::Success;
    // Only the opening is tried; the file is then discarded, not saved.
    AtomicFile file(Path);
    if (file.Open()) {
        file.Discard();
        return ExitCode::Success;
    }
    ui.Error(Shown + ": " + ui.TextUtf8(LinkText::CannotWriteFile) + " (" + file.Error() + ")");
    return ExitCode::File;
}

ExitCode ImageFile::SaveToStandardOutput(TerminalUserInterface& ui, const BufferImage& image, int size) const
{
    // The end address is inclusive, hence size - 1, and size must be at least 1. The whole output
    // is built in memory before the first byte is written.
    std::string text = Format == FileFormat::Hex ? HexText(image, 0, size - 1)
                       : Format == FileFormat::SRecord
                           ? SRecordText(image, 0, size - 1)
                           : std::string(reinterpret_cast<const char*>(image.data()), static_cast<size_t>(size));
    if (WriteAll(STDOUT_FILENO, text))
        return ExitCode::Success;
    // A reader that went away (`| head -c 100`) is a stop, not a file error.
    if (ui.Interrupted())
        return ExitCode::Interrupted;
    ui.Error(Shown + ": " + ui.TextUtf8(LinkText::CannotWriteFile));
    return ExitCode::File;
}

// A Format that is neither HEX nor S-records is saved as binary.
ExitCode ImageFile::Save(TerminalUserInterface& ui, const BufferImage& image, int size) const
{
    if (Standard)
        return SaveToStandardOutput(ui, image, size);
    ui.BeginStep(Shown);
    bool saved = Format == FileFormat::Hex       ? SaveHex(Path, 0, size - 1, image, ui)
                 : Format == FileFormat::SRecord ? SaveSRecords(Path, 0, size - 1, image, ui)
                                                 : SaveBinary(Path, 0, size - 1, image, ui);
    ui.EndStep(saved);
    if (saved)
        return ExitCode::Success;
    ui.Error(Shown + ": " + ui.TextUtf8(LinkText::CannotWriteFile));
    return ExitCode::File;
}
