// A fresh directory under the temporary directory that is the working directory
// while the object lives; it goes, with everything in it, at the end. The
// platform's scratch directory, entered for the object's lifetime.
#pragma once

#include "platform/ScratchDirectory.h"

#include <string>

namespace testsupport {

class ScratchWorkingDirectory {
public:
    explicit ScratchWorkingDirectory(const std::string& prefix = "vel52-test") : directory_(prefix), inside_(directory_)
    {
    }
    ScratchWorkingDirectory(const ScratchWorkingDirectory&) = delete;
    ScratchWorkingDirectory& operator=(const ScratchWorkingDirectory&) = delete;
    const std::string& Path() const { return directory_.Path(); }

private:
    ScratchDirectory directory_;      // removed last,
    ScratchDirectory::Inside inside_; // after the working directory is back
};

} // namespace testsupport
