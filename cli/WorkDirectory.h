// A private working directory for the length of a run. A comparison leaves its
// list of differences in COMP.TMP in the working directory; vel52-cli runs it in
// a directory of its own, so it neither replaces the COMP.TMP of a program
// session in the user's directory nor races another vel52-cli run beside it.
// Every path the run uses is made absolute before the directory is entered.
#pragma once

#include <filesystem>
#include <string>

class WorkDirectory {
public:
    WorkDirectory() = default;
    ~WorkDirectory(); // back to the previous directory; the private one is removed
    WorkDirectory(const WorkDirectory&) = delete;
    WorkDirectory& operator=(const WorkDirectory&) = delete;

    // Creates the directory (mode 0700) in the temporary directory and enters it.
    // False with the reason when it cannot.
    bool Enter(std::string& error);
    bool Entered() const { return !path_.empty(); }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};
