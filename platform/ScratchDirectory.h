// A private directory for short-lived files, removed with everything in it when
// the object goes: tests and fuzz targets work in one so that a run leaves nothing
// behind, whatever it wrote and wherever it failed, and vel52-cli keeps its list
// of differences in one.
//
//     ScratchDirectory scratch("vel52-config", ScratchDirectory::Place::Memory);
//     {
//         ScratchDirectory::Inside here(scratch); // the working directory, for a while
//         ... code that writes VEL52.CFG and COMP.TMP by their bare names
//     }                                           // back where we were
//
// Memory: a memory-backed file system (the temporary directory when it is one, else
// /dev/shm), where a flush to the disk costs nothing; the temporary directory when
// there is none. Temporary: TMPDIR (else /tmp), as every test uses.
#pragma once

#include <string>

class ScratchDirectory {
public:
    enum class Place { Temporary, Memory };

    // Creates PREFIX-PID-XXXXXX (mode 0700) in the place, after removing the ones
    // of this prefix whose process is gone (a crash leaves its own behind).
    // Valid() tells whether that worked.
    explicit ScratchDirectory(const std::string& prefix, Place place = Place::Temporary);
    // The same in the directory `parent`, for a program with a temporary
    // directory of its own choosing.
    ScratchDirectory(const std::string& prefix, const std::string& parent);
    ~ScratchDirectory(); // removes the directory and all in it; links are not followed
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    bool Valid() const { return !path_.empty(); }
    // Why the directory could not be created (an errno), 0 when it was.
    int Error() const { return error_; }
    const std::string& Path() const { return path_; }
    // PATH/NAME.
    std::string File(const std::string& name) const { return path_ + "/" + name; }

    // Makes the directory the working directory and changes back to the one it
    // found (held open, so it works with relative paths and a renamed parent).
    class Inside {
    public:
        explicit Inside(const ScratchDirectory& directory);
        ~Inside();
        Inside(const Inside&) = delete;
        Inside& operator=(const Inside&) = delete;
        bool Entered() const { return entered_; }

    private:
        int previous_ = -1;
        bool entered_ = false;
    };

private:
    std::string path_;
    int error_ = 0;
};
