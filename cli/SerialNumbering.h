// --serial ADDR:START[:STEP]: where each chip's serial number goes, the first
// number and the step between chips, and patching it into a copy of the image.
// ADDR is hex (with or without 0x, or ending in h), START and STEP decimal
// (or hex with 0x).
//
// "Data of the image" for the collision check: the buffer keeps no record of
// which cells a loaded file set, so a byte counts as data when it is not FFh
// (an erased cell). A caller that knows which bytes its file set passes that
// mask instead.
#pragma once

#include "cli/SerialFormat.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct SerialNumbering {
    uint32_t Address = 0;
    uint64_t Start = 0;
    uint64_t Step = 1;

    // False (with a message) for malformed text, a step of 0, or numbers too big.
    static bool Parse(const std::string& text, SerialNumbering& numbering, std::string& error);

    // Whether the number's bytes at Address lie inside a chip of chipSize bytes;
    // false with a message otherwise.
    bool Fits(const SerialFormat& format, size_t chipSize, std::string& error) const;

    // Writes the number's bytes into image (grown with FFh to reach them) at
    // Address. Refuses (false, message, image unchanged) when they do not fit the
    // chip or the format, or, unless overwrite, when a cell they take holds data
    // of the image: set in mask when one is given (nonzero: set by the file),
    // else not FFh.
    bool Patch(std::vector<uint8_t>& image, uint64_t number, const SerialFormat& format, size_t chipSize,
               bool overwrite, std::string& error, std::span<const uint8_t> mask = {}) const;
};
