// The simulator's control commands: what a test or a bench operator says to take
// the chip out of the socket or put another one in while the line is served.
//
//   remove                      the socket is empty (see ProgrammerSim.h)
//   insert NAME                 a chip of type NAME holding the start-up contents
//                               (the --image file, else blank)
//   insert NAME blank           a blank chip of type NAME
//   insert NAME image FILE      a chip of type NAME holding FILE (raw binary)
//
// Words are separated by blanks; an empty line or one starting with # is ignored.
#pragma once

#include "tools/sim/ProgrammerSim.h"

#include <cstdint>
#include <string>
#include <vector>

class SimControl {
public:
    SimControl(ProgrammerSim& sim, std::vector<uint8_t> startContents)
        : sim_(sim), startContents_(std::move(startContents))
    {
    }

    // Applies one command line. Returns an empty string when it was done (or was
    // nothing to do), else the reason it was refused; a refused command changes
    // nothing.
    std::string Apply(const std::string& line);

private:
    std::string Insert(const std::vector<std::string>& words);

    ProgrammerSim& sim_;
    std::vector<uint8_t> startContents_;
};
