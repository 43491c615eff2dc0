// The configuration: the settings record in memory and its file VEL52.CFG in the
// working directory, one 94-byte record, little-endian, no padding:
//
//   offset width  field              default
//   0      1      KeepProcessor      1
//   1      2      ManufacturerCode   001Eh
//   3      2      DeviceCode         0051h
//   5      41     ProcessorName      length byte + 40 bytes, empty
//   46     1      ComPort            2 (1 = COM1, 2 = COM2)
//   47     1      BufferAlwaysShown  1
//   48     1      MenuOnAlt          0
//   49     1      KeepMasks          1
//   50     21     BinaryMask         length byte + 20 bytes, "*.bin"
//   71     21     HexMask            length byte + 20 bytes, "*.hex"
//   92     1      MouseFaster        1
//   93     1      CheckLine          0
//
// Booleans are one byte, 0 off and 1 on; strings are in the Kamenický code page.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

inline constexpr size_t ConfigRecordSize = 94;
inline constexpr size_t ProcessorNameCapacity = 40;
inline constexpr size_t MaskCapacity = 20;
inline constexpr const char* ConfigFileName = "VEL52.CFG";

struct ConfigRecord {
    bool KeepProcessor = false;
    uint16_t ManufacturerCode = 0;
    uint16_t DeviceCode = 0;
    std::string ProcessorName; // at most 40 bytes
    uint8_t ComPort = 0;
    bool BufferAlwaysShown = false;
    bool MenuOnAlt = false;
    bool KeepMasks = false;
    std::string BinaryMask; // at most 20 bytes
    std::string HexMask;    // at most 20 bytes
    bool MouseFaster = false;
    bool CheckLine = false;

    bool operator==(const ConfigRecord&) const = default;
};

// The settings of the run; the serial link reads its port from here.
extern ConfigRecord Config;

// Fills Config from VEL52.CFG. False when the file was missing, empty, shorter
// than a record or damaged (a port other than 1 or 2, a string longer than its
// field): the defaults are then in Config and have been written to the file.
bool LoadConfig();
// Writes Config to VEL52.CFG, replacing the file as a whole: a save that fails
// leaves the old file as it was and shows "Nelze zapsat Config". False then.
bool SaveConfig();
// Reads VEL52.CFG of the working directory into `record`, touching nothing else:
// false, with `record` unchanged, when the file is missing, empty, shorter than a
// record or damaged. (A longer file is read for its first record.)
bool ReadConfigFile(ConfigRecord& record);
// Every field but ProcessorName to its default.
void SetConfigDefaults();

// The record as it is stored, and back. Decoding refuses a record with a field
// out of range (and leaves `record` unchanged then).
std::array<uint8_t, ConfigRecordSize> EncodeConfig(const ConfigRecord& record);
bool DecodeConfig(std::span<const uint8_t> bytes, ConfigRecord& record);
