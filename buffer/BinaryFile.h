// Raw binary files: a byte-for-byte image of a buffer range.
#pragma once

#include "buffer/Buffer.h"

#include <string>
#include <string_view>

class UserInterface;

// Copies the file into the image from the start address on; what does not fit
// before 2000h is ignored. A start address outside the buffer is refused with a
// message before the file is opened. A file that cannot be opened or read shows
// "Cannot find and/or read file." (13058) and leaves the buffer unchanged; so does
// a name that is no regular file (a FIFO, a device, a directory): the open never
// blocks and only the bytes that fit are read.
bool LoadBinary(const std::string& fileName, int startAddress, BufferImage& image, UserInterface& user);
// The same for bytes already read: those that fit before 2000h are copied.
bool LoadBinaryBytes(std::string_view bytes, int startAddress, BufferImage& image, UserInterface& user);

// Writes the image's bytes first..last to the file, replacing it atomically. A
// range outside the buffer is refused with a message before anything is written.
// False on any failure (the old file then stays as it was); the caller shows
// "Cannot write to file.".
bool SaveBinary(const std::string& fileName, int first, int last, const BufferImage& image, UserInterface& user);
