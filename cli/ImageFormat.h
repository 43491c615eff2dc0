// How vel52-cli tells what an image file holds before loading it. The content
// decides over the name, so that a C source, an object file or a HEX file with
// another name is never programmed as a binary image by mistake (a UTF-8 byte
// order mark in front is skipped before anything is told):
//
//   -f hex / -f srec given      that format, whatever the file holds
//   -f bin given                binary, unless an object file (ELF, OMF-51,
//                               archives, sdcc objects): refused then, unless
//                               --force-binary
//   first non-blank is ":"      Intel HEX, whatever the name
//   starts as S-records         Motorola S-records, whatever the name
//   ELF (7F "ELF")              its loadable segments, by physical address
//   another object file         refused, unless --force-binary
//   .hex .ihx .ihex name        Intel HEX (the check then refuses what is not)
//   .s19 .s28 .s37 .srec .mot   S-records (likewise)
//   plain text                  refused: no byte outside printable ASCII, TAB,
//                               CR and LF is no binary image
//   standard input ("-")        refused: nothing else tells its format
//   anything else               binary
#pragma once

#include "buffer/ObjectFile.h"
#include "cli/CliOptions.h"

#include <string_view>

enum class ImageFormat : unsigned char {
    Hex,
    SRecord,
    Elf,
    Binary,
    Object, // refused: an object file other than ELF (DetectObjectFile tells which)
    Text,   // refused: plain text, not an image
    Untold, // refused: standard input without -f, and not told by its content
};

struct ImageFormatChoice {
    FileFormat Chosen = FileFormat::ByExtension; // -f
    bool ForceBinary = false;                    // --force-binary
};

ImageFormat DetectImageFormat(std::string_view name, ImageFormatChoice choice, std::string_view bytes,
                              bool standardInput);

// True when every byte is printable ASCII, TAB, CR or LF (and there is one at least).
bool IsPlainText(std::string_view bytes);
