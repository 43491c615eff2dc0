// How much of the chip an image needs programmed. Right after an erase every
// cell is FFh, so blocks holding only FFh need not be written; but the
// programmer takes write blocks only in succession from block 0 (anything else
// is its error 05), so only the all-FFh blocks at the end are left out. Blocks
// are the 64 bytes of one write command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

class ImageExtent {
public:
    // The number of blocks to write, from block 0, for a chip of chipSize bytes
    // just erased: up to and including the last block with a byte other than
    // FFh; 0 for an image of FFh only. Bytes past chipSize are not looked at;
    // an image shorter than the chip counts as FFh past its end.
    static int BlocksToWrite(std::span<const uint8_t> image, size_t chipSize);
    // All blocks of the chip (a partial last block counts).
    static int BlocksOfChip(size_t chipSize);
};
