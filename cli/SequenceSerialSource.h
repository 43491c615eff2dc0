// --serial-db: serial numbers from a named sequence of the record database,
// one committed reservation per chip, unique across every bench of the line.
#pragma once

#include "cli/SerialSource.h"
#include "records/SerialSequence.h"

class SequenceSerialSource final : public SerialSource {
public:
    SequenceSerialSource(RecordDatabase& database, std::string name, uint64_t start, uint64_t step)
        : sequence_(database, std::move(name), start, step)
    {
    }

    // Makes the sequence in the database when it is missing; false with the reason.
    bool Open(std::string& error) { return sequence_.Open(error); }
    bool Reserve(uint64_t largest, uint64_t& number, std::string& error) override
    {
        return sequence_.Reserve(largest, number, error);
    }

private:
    SerialSequence sequence_;
};
