// The configuration record and VEL52.CFG, its one reader and its writer.
#include "config/Config.h"

#include "platform/AtomicFile.h"
#include "platform/Utility.h"
#include "userport/UserInterface.h"

#include <fstream>
#include <iterator>
#include <vector>

// Converts the settings between the global record and a fixed 94-byte image, and moves that image
// to and from the file. Loading decodes into a temporary record and assigns it only when every
// check has passed; if any step fails, the defaults go into the global and are saved at once.
// Saving encodes the global and hands over the whole image in one write. Encoder and decoder share
// the same literal offsets, so a field moved in one must move in the other.
ConfigRecord Config;

namespace {

// Text beyond the capacity is cut. Bytes after the text are not written and stay zero from the
// caller's cleared array: "*.bin" at offset 50 puts 5 in byte 50, the characters in 51-55 and
// leaves 56-70 zero.
void PutString(std::array<uint8_t, ConfigRecordSize>& out, size_t offset, const std::string& text, size_t capacity)
{
    size_t length = std::min(text.size(), capacity);
    out[offset] = static_cast<uint8_t>(length);
    for (size_t i = 0; i < length; ++i)
        out[offset + 1 + i] = static_cast<uint8_t>(text[i]);
}

// Checks only the length byte against the field; the caller must already know that the whole field
// lies within the input.
bool GetString(std::span<const uint8_t> in, size_t offset, size_t capacity, std::string& text)
{
    size_t length = in[offset];
    if (length > capacity)
        return false;
    text.assign(reinterpret_cast<const char*>(in.data() + offset + 1), length);
    return true;
}

uint16_t GetWord(std::span<const uint8_t> in, size_t offset)
{
    return static_cast<uint16_t>(in[offset] | in[offset + 1] << 8);
}

void PutWord(std::array<uint8_t, ConfigRecordSize>& out, size_t offset, uint16_t value)
{
    out[offset] = static_cast<uint8_t>(value & 0xFF);
    out[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// Defaults over a record of zero bytes, as at the very first start.
bool UseDefaults()
{
    // Needed because SetConfigDefaults leaves ProcessorName alone: without the reset, an earlier
    // name would survive.
    Config = ConfigRecord{};
    SetConfigDefaults();
    SaveConfig();
    return false;
}

} // namespace

std::array<uint8_t, ConfigRecordSize> EncodeConfig(const ConfigRecord& record)
{
    std::array<uint8_t, ConfigRecordSize> out{};
    out[0] = record.KeepProcessor ? 1 : 0;
    PutWord(out, 1, record.ManufacturerCode);
    PutWord(out, 3, record.DeviceCode);
    PutString(out, 5, record.ProcessorName, ProcessorNameCapacity);
    out[46] = record.ComPort;
    out[47] = record.BufferAlwaysShown ? 1 : 0;
    out[48] = record.MenuOnAlt ? 1 : 0;
    out[49] = record.KeepMasks ? 1 : 0;
    PutString(out, 50, record.BinaryMask, MaskCapacity);
    PutString(out, 71, record.HexMask, MaskCapacity);
    out[92] = record.MouseFaster ? 1 : 0;
    out[93] = record.CheckLine ? 1 : 0;
    return out;
}

bool DecodeConfig(std::span<const uint8_t> in, ConfigRecord& record)
{
    // This one check covers every fixed offset below, the last being 93.
    if (in.size() < ConfigRecordSize)
        return false;
    ConfigRecord decoded;
    decoded.KeepProcessor = in[0] != 0;
    decoded.ManufacturerCode = GetWord(in, 1);
    decoded.DeviceCode = GetWord(in, 3);
    if (!GetString(in, 5, ProcessorNameCapacity, decoded.ProcessorName))
        return false;
    decoded.ComPort = in[46];
    if (decoded.ComPort != 1 && decoded.ComPort != 2)
        return false;
    decoded.BufferAlwaysShown = in[47] != 0;
    decoded.MenuOnAlt = in[48] != 0;
    decoded.KeepMasks = in[49] != 0;
    if (!GetString(in, 50, MaskCapacity, decoded.BinaryMask) || !GetString(in, 71, MaskCapacity, decoded.HexMask))
        return false;
    decoded.MouseFaster = in[92] != 0;
    decoded.CheckLine = in[93] != 0;
    record = std::move(decoded);
    return true;
}

void SetConfigDefaults()
{
    Config.KeepProcessor = true;
    Config.ManufacturerCode = 0x001E;
    Config.DeviceCode = 0x0051;
    Config.ComPort = 2;
    Config.BufferAlwaysShown = true;
    Config.MenuOnAlt = false;
    Config.KeepMasks = true;
    Config.BinaryMask = "*.bin";
    Config.HexMask = "*.hex";
    Config.MouseFaster = true;
    Config.CheckLine = false;
}

bool ReadConfigFile(ConfigRecord& record)
{
    // An empty file counts as missing.
    if (!FileExists(ConfigFileName))
        return false;
    std::ifstream file(ConfigFileName, std::ios::binary);
    if (!file)
        return false;
    std::vector<uint8_t> bytes(ConfigRecordSize);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A short read still fills part of the vector, so the count decides, not the stream's state.
    if (file.gcount() != static_cast<std::streamsize>(ConfigRecordSize))
        return false;
    return DecodeConfig(bytes, record);
}

// The defaults run only when the read fails, and UseDefaults returns false even if its save
// worked.
bool LoadConfig()
{
    // The rest of a longer file goes at the next save.
    return ReadConfigFile(Config) || UseDefaults();
}

bool SaveConfig()
{
    auto record = EncodeConfig(Config);
    // The size is passed explicitly because the image contains zero bytes.
    std::string_view bytes(reinterpret_cast<const char*>(record.data()), record.size());
    if (WriteFileAtomically(ConfigFileName, bytes))
        return true;
    User().MessageBox("Nelze zapsat Config", MfWarningOK);
    return false;
}
