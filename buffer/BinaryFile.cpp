// Raw binary images of buffer ranges.
#include "buffer/BinaryFile.h"

#include "buffer/AddressRange.h"
#include "buffer/AtomicFile.h"
#include "buffer/Buffer.h"
#include "buffer/UserInterface.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr int CannotReadString = 13058;

// Reads up to `count` bytes from the start of the file. False when the file
// cannot be opened or a read fails. A medium that is not ready or a read fault
// asks the system-error function whether to try again.
bool ReadFront(const std::string& fileName, size_t count, std::vector<uint8_t>& bytes)
{
    int fd = -1;
    do
        fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && (errno == EINTR || RetryAfterSystemError(errno, FileAccess::Reading, fileName)));
    if (fd < 0)
        return false;
    bytes.resize(count);
    size_t got = 0;
    bool ok = true;
    while (got < count) {
        ssize_t n = ::read(fd, bytes.data() + got, count - got);
        if (n < 0 && (errno == EINTR || RetryAfterSystemError(errno, FileAccess::Reading, fileName)))
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    return ok;
}

} // namespace

bool LoadBinary(const std::string& fileName, int startAddress)
{
    if (!CheckLoadAddress(startAddress))
        return false;
    // Read first, copy after: a file that fails half-way leaves the buffer alone.
    std::vector<uint8_t> bytes;
    if (!ReadFront(fileName, static_cast<size_t>(BufferSize - startAddress), bytes)) {
        User().MessageBox(User().Text(CannotReadString), MfError | MfOKButton);
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), TheBuffer().begin() + startAddress);
    return true;
}

bool SaveBinary(const std::string& fileName, int first, int last)
{
    if (!CheckSaveRange(first, last))
        return false;
    const BufferImage& buffer = TheBuffer();
    std::string_view bytes(reinterpret_cast<const char*>(buffer.data()) + first,
                           static_cast<size_t>(last - first + 1));
    return WriteFileAtomically(fileName, bytes);
}
