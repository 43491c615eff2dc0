// A private directory for the length of a run, for the list of differences a
// comparison writes. vel52-cli keeps that list in a directory of its own, so it
// neither replaces the COMP.TMP of a program session in the user's directory
// nor races another vel52-cli run beside it. The process's working directory
// is left alone: the links of a gang run each have a directory of their own
// and name their list by its full path.
//
// The directory is a scratch directory (platform/ScratchDirectory.h) named
// vel52-cli-PID-XXXXXX: a run that is killed cannot remove its own, and the next
// run that makes one removes those whose process is gone.
#pragma once

#include "platform/ScratchDirectory.h"

#include <optional>
#include <string>

class WorkDirectory {
public:
    static constexpr const char* Prefix = "vel52-cli";

    WorkDirectory() = default;
    ~WorkDirectory() = default; // the private directory goes with all in it
    WorkDirectory(const WorkDirectory&) = delete;
    WorkDirectory& operator=(const WorkDirectory&) = delete;

    // Creates the directory (mode 0700) in the temporary directory. False with
    // the reason when it cannot.
    bool Create(std::string& error);
    bool Created() const { return directory_.has_value(); }
    // The list of differences in it (COMP.TMP), by its full path.
    std::string DifferenceFile() const;

private:
    std::optional<ScratchDirectory> directory_;
};
