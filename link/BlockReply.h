// The block commands and the checks of their replies, shared by reading,
// programming, verifying and the blank check.
//
//   read command   OR pp aaaa ssss               pp ProcessorParam, aaaa block address
//   write command  OW pp aaaa d0d1..d63 ssss     64 bytes as capital hex pairs
//   read reply     positions 1-2    not examined
//                  positions 3-6    block address
//                  positions 7-134  byte j of the block at 7 + 2j, 8 + 2j
//                  positions 135-138 the sum of positions 1-134 (BlockReader
//                  decides whether the firmware sends it); exactly 138 characters
#pragma once

#include <cstdint>
#include <string>

struct ProcessorSelection;

inline constexpr int BlockBytes = 64;
inline constexpr size_t ReadReplyLength = 138;

// Command texts without their checksum (FrameCommand adds it).
std::string ReadCommand(const ProcessorSelection& chip, int address);
std::string WriteCommand(const ProcessorSelection& chip, const uint8_t* block, int address);

enum class ReadReplyCheck : uint8_t {
    Good,
    BadAddress, // positions 3-6 not hex digits (small letters allowed) or not the block's address
    BadLength,  // not exactly 138 characters
};
// The address test first, then the length test: a reply wrong in both is an
// address fault.
ReadReplyCheck CheckReadReply(const std::string& reply, int expectedAddress);

// Byte j (0-63) of a checked read reply: the two characters as they came, and
// their value as HexToNumber reads them, not cut to 8 bits (characters that are
// not hex digits give values outside 00h-FFh or wrong ones; the data fields are
// taken as they come).
std::string ReadReplyChars(const std::string& reply, int j);
int32_t ReadReplyValue(const std::string& reply, int j);

// Damage tests of a reply that passed CheckReadReply: every data character is a
// hex digit (either case); positions 135-138 hold the 16-bit sum of the
// characters before them as four hex digits (either case).
bool ReadReplyDataIsHex(const std::string& reply);
bool ReadReplySumIsValid(const std::string& reply);
