// VEL52.CFG of arbitrary bytes: the decoder and the load. A record that decodes
// must encode back to the same fields; a load must leave a usable configuration
// (a port of 1 or 2, strings within their fields) and a whole file behind.
#include "app/Config.h"
#include "tests/support/ScriptedUser.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

void EnterScratchDirectory()
{
    static bool done = false;
    if (done)
        return;
    std::string pattern = (std::filesystem::temp_directory_path() / "vel52-fuzz-config-XXXXXX").string();
    if (::mkdtemp(pattern.data()))
        std::filesystem::current_path(pattern);
    done = true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnterScratchDirectory();
    ScriptedUser user;

    ConfigRecord record;
    if (DecodeConfig(std::span<const uint8_t>(data, size), record)) {
        ConfigRecord again;
        auto bytes = EncodeConfig(record);
        if (!DecodeConfig(bytes, again) || !(again == record))
            std::abort();
    }

    {
        std::ofstream file(ConfigFileName, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Config = ConfigRecord{};
    LoadConfig();
    if (Config.ComPort != 1 && Config.ComPort != 2)
        std::abort();
    if (Config.ProcessorName.size() > ProcessorNameCapacity || Config.BinaryMask.size() > MaskCapacity ||
        Config.HexMask.size() > MaskCapacity)
        std::abort();
    if (std::filesystem::file_size(ConfigFileName) < ConfigRecordSize)
        std::abort();
    return 0;
}
