// The processor operations of the Read & write dialog: read, program, verify,
// blank check, erase, lock bits and Auto. Each identifies the processor first,
// talks to the user itself (messages, progress, Esc) and returns plain success.
#pragma once

#include <cstdint>
#include <span>

class LinkContext;

// Reads FlashSize bytes into the target, block by block as the replies arrive
// (after a false result it holds the blocks read so far: callers read into an
// area of their own and take it only after a true result). The target must hold
// FlashSize bytes; a smaller one is refused before anything is sent.
bool ReadProcessor(LinkContext& link, std::span<uint8_t> target);
// Writes the first FlashSize bytes of the link's buffer.
bool ProgramProcessor(LinkContext& link);

enum class ScanMode : uint8_t { Compare, Blank };
// The started mark of a comparison: FFFFh until the identification succeeded (and
// whenever COMP.TMP could not be written), 0 from then on. The caller shows
// COMP.TMP only for a false result with the mark 0.
inline constexpr uint16_t ScanNotStarted = 0xFFFF;
bool ScanProcessor(LinkContext& link, ScanMode mode, uint16_t& startedMark);
// True when processor and buffer agree over FlashSize bytes; COMP.TMP lists the
// differences found (also those found before a stop).
bool CompareWithBuffer(LinkContext& link, bool verbose, uint16_t& startedMark);
bool BlankCheck(LinkContext& link, bool verbose);

bool EraseProcessor(LinkContext& link, bool verbose);
// Sends the lock steps 1 .. index + 1; no identification of its own.
bool SetLockBits(LinkContext& link, int index);
void LockBitsCommand(LinkContext& link);
void AutoSequence(LinkContext& link);
