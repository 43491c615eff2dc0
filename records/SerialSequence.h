// A named sequence of serial numbers in the record database, shared by every
// bench that programs the same product. Each number is reserved by one
// statement that commits on its own (the row is locked while it moves on), so
// a number the program was given is spent, whatever happens to the process or
// the chip after, and no two reservations, from any host, get the same one.
// The sequence is made at its first use with the given start; after that the
// database's next number wins, as a serial number file's does.
#pragma once

#include "records/RecordDatabase.h"

#include <cstdint>
#include <string>

class SerialSequence {
public:
    SerialSequence(RecordDatabase& database, std::string name, uint64_t start, uint64_t step);

    // Makes the sequence when it is missing; false with the reason.
    bool Open(std::string& error);
    // The next number: true with it in number, the sequence then at the one
    // after it. False with the reason (nothing reserved) when the database
    // cannot be reached, or the number would be past largest. A reply lost
    // with the connection may leave a number spent that no chip got: a gap,
    // never a number twice.
    bool Reserve(uint64_t largest, uint64_t& number, std::string& error);
    // The number the next reservation would give (for messages and tests).
    bool Peek(uint64_t& number, std::string& error);
    const std::string& Name() const { return name_; }

private:
    RecordDatabase& database_;
    std::string name_;
    uint64_t start_;
    uint64_t step_;
};
