// The files a toolchain leaves beside its image, told by their content: an object
// file or a library taken for a binary image would program a chip with symbol
// tables and relocations. Each kind has a name and a hint on making an image of
// it. An ELF program is an image of its own: LoadElfImage places its segments.
//
//   kind          recognised by
//   Elf           7F 'E' 'L' 'F'
//   Omf51         a module header record (02h: name, translator) whose checksum
//                 holds, and a second record of an OMF-51 type that holds too
//   Archive       "!<arch>\n" or "!<thin>\n" (ar libraries: .lib, .a)
//   RelObject     the assembler object text sdcc links (.rel): a first line such
//                 as "XL2" (radix, byte order, address size), then "H n areas ..."
//   SdccLibrary   sdcc's text library, "<SDCCLIB>" first
#pragma once

#include "buffer/Buffer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class ObjectKind : unsigned char {
    None, // none of the kinds below: maybe an image
    Elf,
    Omf51,
    Archive,
    RelObject,
    SdccLibrary,
};

ObjectKind DetectObjectFile(std::string_view bytes);

// "an OMF-51 object file"; "no object file" for None.
std::string ObjectKindName(ObjectKind kind);
// What the user reads when such a file was given as an image: "an OMF-51 object
// file, not an image: ..." with a way to make one. For Elf, what is done with it.
std::string ObjectKindHint(ObjectKind kind);

// Loads the data of an ELF file's loadable segments (PT_LOAD with file bytes) at
// their physical addresses (p_paddr), for 32- and 64-bit files of either byte
// order. Bytes at 2000h and above are left out and the lowest of their addresses
// goes to `firstBeyond` (empty when there were none). False with the reason in
// `error` for a header or segment table that does not fit the file, a segment
// beyond 32-bit addresses, or a file with nothing to load (a relocatable
// object); `image` is then unchanged.
bool LoadElfImage(std::string_view bytes, BufferImage& image, std::optional<uint32_t>& firstBeyond, std::string& error);
