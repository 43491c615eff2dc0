// How vel52-cli tells what an image file holds before loading it. The content
// decides over the name, so that a C source or a HEX file with another name is
// never programmed as a binary image by mistake:
//
//   -f hex / -f bin given       that format, whatever the file holds
//   first non-blank is ":"      Intel HEX, whatever the name
//   .hex .ihx .ihex name        Intel HEX (the check then refuses what is not)
//   plain text                  refused: no byte outside printable ASCII, TAB,
//                               CR and LF is no binary image
//   standard input ("-")        refused: nothing else tells its format
//   anything else               binary
#pragma once

#include "cli/CliOptions.h"

#include <string_view>

enum class ImageFormat : unsigned char {
    Hex,
    Binary,
    Text,      // refused: plain text, not an image
    Untold,    // refused: standard input without -f, and not HEX by its content
};

ImageFormat DetectImageFormat(std::string_view name, FileFormat chosen, std::string_view bytes, bool standardInput);

// True when every byte is printable ASCII, TAB, CR or LF (and there is one at least).
bool IsPlainText(std::string_view bytes);
