// Records that give one address of the buffer two different bytes: under the
// strict check a file must not depend on which of its records a reader applies
// last (two images merged by hand, a section linked twice). The same bytes again
// are harmless and pass.
//
// Only the buffer's addresses are watched: data beyond it never reach a chip, and
// the readers report them on their own.
#pragma once

#include "buffer/Buffer.h"

#include <cstdint>
#include <string>
#include <vector>

class OverlapCheck {
public:
    OverlapCheck();

    // The data of the record on `line` follow.
    void BeginRecord(int line);
    // One byte of that record.
    void Add(uint64_t address, uint8_t value);
    // True when the record wrote no byte an earlier line wrote with another value;
    // its bytes then count as written. False with `cause` such as "writes
    // 0040h-004Fh over line 3 with other data".
    bool EndRecord(std::string& cause);

private:
    struct Written {
        uint16_t Address;
        uint8_t Value;
    };

    size_t FirstConflict() const;
    std::string ConflictCause(size_t at) const;

    std::vector<int> lineOf_; // the line that wrote each address, 0 for none
    BufferImage value_{};
    std::vector<Written> record_;
    int line_ = 0;
};
