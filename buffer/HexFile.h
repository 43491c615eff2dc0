// Intel HEX files of the 8-bit Intel family (16-bit addresses) to and from the
// buffer.
//
// Written: one record a line, CR LF, capital digits:
//   ":" count(2) address(4) "00" data(2 each) checksum(2)     count <= 16
//   checksum = 0 - (count + address high + address low + type + data) mod 256
//   and last the end record ":00000001FF".
//
// Read: lines of at most 255 characters ending in CR LF, CR or LF; the file ends at
// its physical end or at a Ctrl-Z; a UTF-8 byte order mark before the first line is
// skipped (buffer/RecordCheck.h). Every line must be a record: ":" then capital
// hex digits only, length exactly 2 * count + 11, pairs summing to 0 mod 256. A
// record of count 0 must be of type 01 and must be the last thing in the file.
// Data records (type 00) are loaded at base + their address (the 16-bit address
// wrapping within the base); the base is 0 until a segment record (type 02, base =
// value * 16) or a linear record (type 04, base = value * 65536) sets it, and
// those two must carry exactly two bytes. Other types are accepted and ignored.
// Data that land at 2000h or above are dropped and reported.
//
// The command line checks more strictly (RecordStrictness, buffer/RecordCheck.h):
// the end record must be there, records giving an address of the buffer
// different bytes are refused, and so are types 06 and above (03 and 05, start
// addresses, are still ignored).
//
// A file is read once, whole, and at most HexMaxFileBytes long (more text than
// any valid file for 64 KB of addresses): the check and the load work on that
// one text. Only regular files are read; the open never blocks.
#pragma once

#include "buffer/Buffer.h"
#include "buffer/RecordCheck.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class UserInterface;

// Result flags of the readers.
inline constexpr uint16_t HexReadFailed = 0x0001;   // could not be opened or read
inline constexpr uint16_t HexBeyondBuffer = 0x0002; // data at 2000h or above, dropped
inline constexpr uint16_t HexBadFormat = 0x0004;    // a rule above is broken

inline constexpr int HexMaxLineLength = 255;
inline constexpr size_t HexMaxFileBytes = 16u << 20;

// Checks the whole file, then loads its data records into the image, telling the
// user what went wrong: "Cannot find and/or read file." (13058) and "Invalid Intel
// HEX file\rformat." (13060) refuse the file and leave the image unchanged;
// "Addresses beyond buffer size\rwill be ignored." (13062) only informs. The check
// runs under the wait notice "Checking Intel HEX file\rformat." (13065). A name
// ending in ".EXE" or ".COM" (exactly so, in capitals) is a format error without
// being opened.
bool LoadHex(const std::string& fileName, BufferImage& image, UserInterface& user);

// Writes the image's bytes first..last as Intel HEX, replacing the file
// atomically. A range outside the buffer is refused with a message before anything
// is written. False on any failure (the old file then stays as it was); the caller
// shows "Cannot write to file.".
bool SaveHex(const std::string& fileName, int first, int last, const BufferImage& image, UserInterface& user);

// LoadHex for text already read (the command line's standard input): the check,
// its messages, the load. `firstBeyond`, when given, gets the lowest address of
// the data dropped beyond the buffer (empty when there were none; any 32-bit
// address, FFFFFFFFh too, can hold data).
bool LoadHexFromText(std::string_view text, BufferImage& image, UserInterface& user,
                     std::optional<uint32_t>* firstBeyond = nullptr);

// The file's whole text: 0, or HexReadFailed when it cannot be opened, is no
// regular file, is longer than HexMaxFileBytes or cannot be read to its end.
uint16_t ReadHexFile(const std::string& fileName, std::string& text);

// The rules on text in memory (the file readers use them). HexReadFailed and
// HexBadFormat; then HexReadFailed and HexBeyondBuffer: the load never writes
// outside the image whatever the text holds, checked or not.
uint16_t CheckHexText(std::string_view text);
uint16_t LoadHexText(std::string_view text, BufferImage& image, std::optional<uint32_t>* firstBeyond = nullptr);
// The check of CheckHexText, telling where and why it refuses: 0, or HexBadFormat
// with the first problem's line and cause ("checksum 3F, expected 41", "lower-case
// hex digit", "no end record: the file stops early", "writes 0040h-004Fh over line
// 3 with other data"). With LenientRecords it accepts exactly what CheckHexText
// accepts; `problem` is cleared when the text passes.
uint16_t CheckHexTextDetailed(std::string_view text, const RecordStrictness& strict, RecordProblem& problem);
// The file SaveHex writes for image[first..last] (0 <= first <= last <= 1FFFh).
std::string HexText(const BufferImage& image, int first, int last);
