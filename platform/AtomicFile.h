// Replacing a file as a whole or not at all. The new contents go to a temporary
// file created exclusively beside the target; Commit flushes it to the disk and
// renames it over the target, so a failed save (full disk, no permission, a
// size limit) leaves the old file exactly as it was.
//
//     AtomicFile file("PROG.HEX");
//     if (!file.Open() || !file.Write(text) || !file.Commit())
//         ... the old PROG.HEX is untouched; file.Error() says why
//
// A file the user may not write is refused, as a plain overwrite would be. The
// replacement keeps the old file's mode (and owner, where allowed).
// A symbolic link is followed: the file it points to is replaced (or created, for
// a dangling link) and the link stays; a loop of links is replaced. Written in
// place instead, the new contents flushed: a device (opened without blocking), a
// file with other hard links (which would be split off), and a file whose
// directory takes no temporary file. In place the old contents cannot be kept
// whole if a write fails. A directory, a FIFO and a socket are refused without
// being opened: a FIFO's open fails without a reader, and its writes wait on one.
#pragma once

#include "platform/FileSyncCalls.h"

#include <string>
#include <string_view>

class AtomicFile {
public:
    // The sync and rename of Commit go through `calls`.
    explicit AtomicFile(std::string path, FileSyncCalls& calls = FileSyncCalls::System());
    ~AtomicFile(); // an uncommitted temporary file is removed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file (mode as a new file would get, or the mode of the
    // file it replaces). False when it cannot be created.
    bool Open();
    // Appends data; false (and every later call false) once a write failed.
    bool Write(std::string_view data);
    // Flushes, renames over the target and flushes the directory. False when any
    // step failed; the target is then unchanged and the temporary file removed.
    bool Commit();
    // Drops what was written; the target stays as it was.
    void Discard();

    // The reason of the first failure (strerror text), empty while all went well.
    const std::string& Error() const { return error_; }

private:
    bool Fail(const char* what, int error);
    bool Fail(const std::string& reason);
    bool AskRetry(int error) const; // the system-error function's answer: retry?
    bool OpenInPlace(bool regular);

    std::string path_; // the file to replace (a link resolved)
    FileSyncCalls& calls_;
    std::string tempPath_; // the temporary beside it, while it exists
    int fd_ = -1;
    bool inPlace_ = false;        // writing the target directly
    bool regularInPlace_ = false; // ... and it is a regular file (cut and flushed at Commit)
    size_t written_ = 0;
    bool failed_ = false;
    std::string error_;
};

// Open + Write + Commit in one call.
bool WriteFileAtomically(const std::string& path, std::string_view contents);

// True when the name, a link followed, stands for something other than a regular
// file: a directory, a FIFO, a device or a socket. A save of the user's data takes
// none of them. False for a regular file and for a name with nothing behind it yet.
bool IsSpecialFile(const std::string& path);
