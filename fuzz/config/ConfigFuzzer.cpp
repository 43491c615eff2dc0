// VEL52.CFG of arbitrary bytes: the decoder and the load. A record that decodes
// must encode back to the same fields; a load must leave a usable configuration
// (a port of 1 or 2, strings within their fields) and a whole file behind.
#include "config/Config.h"
#include "platform/ScratchDirectory.h"
#include "tests/support/ScriptedUser.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// VEL52.CFG goes by their bare names into a directory of the target's
// own, in memory (a flush to the disk costs nothing there), removed at exit.
const ScratchDirectory& Scratch()
{
    static const ScratchDirectory scratch("vel52-fuzz-config", ScratchDirectory::Place::Memory);
    return scratch;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ScratchDirectory::Inside here(Scratch());
    ScriptedUser user;

    ConfigRecord record;
    if (DecodeConfig(std::span<const uint8_t>(data, size), record)) {
        ConfigRecord again;
        auto bytes = EncodeConfig(record);
        if (!DecodeConfig(bytes, again) || !(again == record))
            std::abort();
    }

    // Plain calls: a stream's buffer would cost more than the write itself.
    int fd = ::open(ConfigFileName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size))
        std::abort();
    ::close(fd);
    Config = ConfigRecord{};
    LoadConfig();
    if (Config.ComPort != 1 && Config.ComPort != 2)
        std::abort();
    if (Config.ProcessorName.size() > ProcessorNameCapacity || Config.BinaryMask.size() > MaskCapacity ||
        Config.HexMask.size() > MaskCapacity)
        std::abort();
    struct stat written;
    if (::stat(ConfigFileName, &written) != 0 || written.st_size < static_cast<off_t>(ConfigRecordSize))
        std::abort();
    return 0;
}
