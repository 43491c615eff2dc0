// Loading and saving the files of a vel52-cli run.
#include "app/cli/ImageFile.h"

#include "app/cli/TerminalUserInterface.h"
#include "buffer/AtomicFile.h"
#include "buffer/BinaryFile.h"
#include "buffer/HexFile.h"
#include "link/Protocol.h"
#include "platform/Utility.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

std::string Hex4(int value) { return NumberToHex(static_cast<uint32_t>(value), 4); }

// The first byte other than FFh from `from` on, in the buffer.
std::optional<int> FirstDataFrom(const BufferImage& image, int from)
{
    // `from` may equal the image size, which gives an empty search and nullopt, but must not
    // exceed it. The result counts from the start of the image, not from `from`.
    auto found = std::find_if(image.begin() + from, image.end(), [](uint8_t b) { return b != 0xFF; });
    if (found == image.end())
        return std::nullopt;
    return static_cast<int>(found - image.begin());
}

// Whether a binary file holds anything but FFh from byte `offset` on (the part
// that lies beyond the buffer and LoadBinary leaves out).
bool BinaryDataFrom(const std::string& path, std::streamoff offset)
{
    std::ifstream in(path, std::ios::binary);
    // A file that did not open fails here too and counts as holding no data.
    if (!in.seekg(offset))
        return false;
    char chunk[4096];
    // A short last read sets the fail state yet still delivers bytes, so gcount() keeps them in
    // the search: 5000 bytes come as 4096, then 904.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        // Where char is signed, FFh reads as -1 and would never equal 0xFF without the cast.
        if (std::any_of(chunk, chunk + in.gcount(), [](char c) { return static_cast<uint8_t>(c) != 0xFF; }))
            return true;
        if (!in)
            break;
    }
    return false;
}

} // namespace

ImageFile::ImageFile(const std::string& name, FileFormat chosen) : Shown(name), Format(FormatOf(name, chosen))
{
    // With an error code absolute() does not throw; on failure it returns an empty path, and the
    // name as given is used instead.
    std::error_code ignored;
    Path = std::filesystem::absolute(name, ignored).string();
    if (Path.empty())
        Path = name;
}

// The loaders fill the shared TheBuffer(), so its old contents are lost even when loading fails;
// `image` changes only on success.
ExitCode ImageFile::Load(TerminalUserInterface& ui, int address, int flashSize, const std::string& chip,
    BufferImage& image) const
{
    TheBuffer().fill(0xFF);
    ui.Mute(CliText::BeyondBuffer); // said below, with the chip's size
    ui.BeginStep(Shown);
    bool loaded = Format == FileFormat::Hex ? LoadHex(Path) : LoadBinary(Path, address);
    // For a hex file this message is the only sign of data past the buffer's end; binary files get
    // a further check below.
    bool beyondBuffer = ui.StepShowed(CliText::BeyondBuffer);
    ui.EndStep(loaded);
    if (!loaded)
        return ExitCode::File;
    std::optional<int> beyond = FirstDataFrom(TheBuffer(), flashSize);
    if (!beyond && Format == FileFormat::Binary) {
        std::error_code error;
        auto size = std::filesystem::file_size(Path, error);
        // File byte 0 lands at `address`, so byte `room` is the first past the buffer. A longer
        // file still passes if its tail is all FFh.
        std::streamoff room = BufferSize - address;
        if (!error && static_cast<std::streamoff>(size) > room && BinaryDataFrom(Path, room))
            beyondBuffer = true;
    }
    if (beyond || beyondBuffer) {
        // An exact address is known only inside the buffer: with flashSize 4096, a stray byte at
        // index 4096 gives 1000h.
        std::string where = beyond ? Hex4(*beyond) + "h" : Hex4(BufferSize) + "h or above";
        ui.Error(Shown + ": the file holds data beyond the " + std::to_string(flashSize) + " bytes of the " + chip +
            " (0000-" + Hex4(flashSize - 1) + "), at " + where);
        return ExitCode::File;
    }
    image = TheBuffer();
    return ExitCode::Success;
}

ExitCode ImageFile::CheckWritable(TerminalUserInterface& ui) const
{
    AtomicFile file(Path);
    if (file.Open()) {
        // Dropping the trial file leaves an existing file at Path as it was.
        file.Discard();
        return ExitCode::Success;
    }
    ui.Error(Shown + ": " + ui.TextUtf8(LinkText::CannotWriteFile) + " (" + file.Error() + ")");
    return ExitCode::File;
}

ExitCode ImageFile::Save(TerminalUserInterface& ui, const BufferImage& image, int size) const
{
    // The savers write from the shared buffer, so its previous contents are replaced.
    TheBuffer() = image;
    ui.BeginStep(Shown);
    // The last address is inclusive: size 2048 saves 0 to 2047.
    bool saved = Format == FileFormat::Hex ? SaveHex(Path, 0, size - 1) : SaveBinary(Path, 0, size - 1);
    ui.EndStep(saved);
    if (saved)
        return ExitCode::Success;
    ui.Error(Shown + ": " + ui.TextUtf8(LinkText::CannotWriteFile));
    return ExitCode::File;
}
