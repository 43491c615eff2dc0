// The hexadecimal dump of a memory area (the buffer, or a processor read-out) that
// the listing window shows, and the parser that puts an edited dump line back into
// the buffer. One line per 16 bytes, each ended by CR LF:
//
//   positions  content
//   1-4        address of the line's first byte, four capital hex digits
//   5-6        two spaces
//   7-30       bytes 0-7, each two capital hex digits and a space
//   31-32      "- "
//   33-56      bytes 8-15, each two digits and a space
//   57-58      two spaces
//   59-74      the 16 bytes as characters; 00h-1Eh show as FAh (a centred dot)
//
// Byte k (0-15) sits at position 7 + 3k when k < 8, at 9 + 3k when k >= 8.
#pragma once

#include "buffer/Buffer.h"

#include <cstdint>
#include <string>
#include <string_view>

class UserInterface;

inline constexpr int DumpLineLength = 74;

// The temporary files of the working directory.
inline constexpr const char* BufferDumpName = "BUFFER.TMP";
inline constexpr const char* ReadDumpName = "READ.TMP";
inline constexpr const char* DifferenceListName = "COMP.TMP";

// The 74 characters of the line for the 16 bytes at `bytes` (no line end).
std::string DumpLine(const uint8_t* bytes, int address);

// Writes the dump of the first `size` bytes of `data` (size / 16 lines, address 0
// first) to the work file (platform/WorkFile.h: created fresh, never written
// through a link planted at its name), under the user's "Working ..." progress
// window. False when the file could not be written: the old file is then left as
// it was, and the caller must not present it as the new dump. Shows no message.
bool WriteDump(const uint8_t* data, const std::string& fileName, int size, UserInterface& user);

// Puts the 16 bytes of a dump line back into the image at the line's address.
// Only the hexadecimal columns count; the character column is ignored. A line too
// short to hold the 16 pairs, or whose address is not 0000-1FF0, is refused (false)
// and changes nothing.
bool ParseDumpLine(std::string_view line, BufferImage& image);
