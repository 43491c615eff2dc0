// Where the serial numbers of a run come from when they outlive it: a file on
// this host (--serial-file) or a sequence in the record database shared by
// several hosts (--serial-db). Each reservation hands out a number never given
// before and keeps it spent, whatever becomes of the chip; a failure reserves
// nothing and says why.
#pragma once

#include <cstdint>
#include <string>

class SerialSource {
public:
    virtual ~SerialSource() = default;
    // The next number, at most largest: true with it in number; false with the
    // reason, nothing reserved.
    virtual bool Reserve(uint64_t largest, uint64_t& number, std::string& error) = 0;
};
