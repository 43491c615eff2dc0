// Raw binary images of buffer ranges.
#include "buffer/BinaryFile.h"

#include "buffer/AddressRange.h"
#include "buffer/Buffer.h"
#include "platform/AtomicFile.h"
#include "platform/WholeFile.h"
#include "userport/UserInterface.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr int CannotReadString = 13058;

} // namespace

bool LoadBinary(const std::string& fileName, int startAddress, BufferImage& image, UserInterface& user)
{
    if (!CheckLoadAddress(startAddress, user))
        return false;
    // Read first, copy after: a file that fails half-way leaves the buffer alone.
    WholeFileRead how;
    // The room left from the start address: 1FF0h leaves 8192 - 8176 = 16 bytes. The address check
    // must come first, as it keeps this between 1 and 8192, so the cast cannot wrap.
    how.MaxBytes = static_cast<size_t>(BufferSize - startAddress);
    // A file longer than the room is not an error: its front is loaded and the rest ignored.
    how.FrontOnly = true;
    std::string bytes;
    if (ReadWholeFile(fileName, how, bytes) != WholeFileStatus::Read) {
        user.MessageBox(user.Text(CannotReadString), MfErrorOK);
        return false;
    }
    return LoadBinaryBytes(bytes, startAddress, image, user);
}

bool LoadBinaryBytes(std::string_view bytes, int startAddress, BufferImage& image, UserInterface& user)
{
    if (!CheckLoadAddress(startAddress, user))
        return false;
    size_t room = static_cast<size_t>(BufferSize - startAddress);
    // Shorter input passes whole and empty input copies nothing. This cut keeps the copy below
    // from running past the image's end.
    bytes = bytes.substr(0, room);
    std::copy(bytes.begin(), bytes.end(), image.begin() + startAddress);
    return true;
}

bool SaveBinary(const std::string& fileName, int first, int last, const BufferImage& image, UserInterface& user)
{
    if (!CheckSaveRange(first, last, user))
        return false;
    // Both ends count, hence the + 1: 0010h to 001Fh gives 16 bytes. The view points into the
    // image itself, without a copy.
    std::string_view bytes(reinterpret_cast<const char*>(image.data()) + first, static_cast<size_t>(last - first + 1));
    return WriteFileAtomically(fileName, bytes);
}
