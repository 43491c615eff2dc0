// The chip log in the record database (vel52_chips): one row per chip,
// inserted as soon as the chip is done. The record is the chip's JSON object
// of the production log with the host and the run added; the columns beside
// it (time, host, run, port, chip, serial, exit code, ...) are taken from it
// by the server, so a query needs no JSON, and a name in another code page
// (escaped in the JSON) never makes an insert fail.
#pragma once

#include "records/RecordDatabase.h"

#include <string>
#include <vector>

class ChipTable {
public:
    explicit ChipTable(RecordDatabase& database) : database_(database) {}

    // Inserts one record (a JSON object); false with the reason, nothing inserted.
    bool Insert(const std::string& recordJson, std::string& error);
    // Every record in the order inserted, as JSON text; false with the reason.
    bool ReadAll(std::vector<std::string>& records, std::string& error);

private:
    RecordDatabase& database_;
};
