// Motorola S-records to and from the buffer, for the command line.
//
//   "S" type  count  address    data          checksum
//        1    2      4/6/8      2 each        2          (hex digits)
//   count    = bytes after it: address, data and checksum
//   checksum = FFh - (count + address bytes + data bytes) mod 256
//
//   S0         header (address 0000, a text as data): checked, ignored
//   S1 S2 S3   data at a 16-, 24- or 32-bit address
//   S5 S6      how many S1/S2/S3 records came before it, as a 16- or 24-bit address
//   S7 S8 S9   end, with a 32-, 24- or 16-bit start address (ignored)
//   S4         not defined: ignored
//
// Read: lines end in CR LF, LF or CR and hold at most one record of 255 bytes
// (514 characters); empty lines are skipped; hex digits of either case. Data at
// 2000h and above are left out and reported. Nothing but empty lines may follow
// the end record. Under StrictRecords the file must end as a whole file does and
// records giving an address of the buffer different bytes are refused, as for
// Intel HEX. A whole file ends in an end record, or in a count record that
// matched: srec_cat leaves the end record out when the image has no start
// address (every binary image), and a file cut short does not end in a count of
// all its data records. S4 records are refused too.
//
// Written: an S0 header "VEL52", S1 records of 32 data bytes from the first
// address on, an S5 count and an S9 end with start address 0000 (the reset
// vector), lines ending in LF. For a first address that is a multiple of 32
// that is byte for byte what
//   srec_cat IMAGE -binary -offset FIRST -header VEL52 -execution-start-address=0 -o OUT -motorola
// writes. Where they differ: srec_cat's own default header is a text of its
// own; without a start address it leaves the S9 record out, which some readers
// refuse, so the program writes one with the address a reset starts from; and
// from another first address srec_cat cuts one record short somewhere along the
// way (at 0700h in version 1.64) to put the rest on multiples of 32, where these
// records stay 32 bytes apart from the first address on, like the Intel HEX
// writer's: the same data either way.
#pragma once

#include "buffer/Buffer.h"
#include "buffer/RecordCheck.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class UserInterface;

// True when the first line that is not blank is an S-record by its look: "S", a
// digit, then hex digits only. For telling a file's format before reading it.
bool LooksLikeSRecords(std::string_view text);

// Reads the data records into `image`. False when the text breaks a rule above,
// with the first problem's line and cause in `problem` (the image then
// unchanged). `firstBeyond` gets the lowest address of the data left out at
// 2000h and above (empty when there were none).
bool LoadSRecordText(std::string_view text, const RecordStrictness& strict, BufferImage& image,
                     std::optional<uint32_t>& firstBeyond, RecordProblem& problem);

// The file SaveSRecords writes for image[first..last] (0 <= first <= last <= 1FFFh).
std::string SRecordText(const BufferImage& image, int first, int last);
// Writes the image's bytes first..last as S-records, replacing the file
// atomically. A range outside the buffer is refused with a message before
// anything is written; false on any failure (the old file then stays as it was).
bool SaveSRecords(const std::string& fileName, int first, int last, const BufferImage& image, UserInterface& user);
