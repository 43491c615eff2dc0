// The chip log table.
#include "records/ChipTable.h"

bool ChipTable::Insert(const std::string& recordJson, std::string& error)
{
    // The JSON is bound once as $1 and parsed once as r, from which the columns are picked. A key
    // the record lacks gives NULL, while a value that does not cast fails the whole insert. The
    // last column keeps the complete record, which ReadAll returns.
    PgResult result;
    return database_.Exec(
        "INSERT INTO vel52_chips (done_at, host, run_id, port, chip, signature, image, image_crc32, serial, "
        "serial_bytes, differences, exit_code, record) "
        "SELECT (r->>'time')::timestamptz, r->>'host', r->>'run', r->>'port', r->>'chip', r->>'signature', "
        "r->>'image', r->>'image_crc32', (r->>'serial')::numeric, r->>'serial_bytes', (r->>'differences')::bigint, "
        "(r->>'exit_code')::integer, r FROM (SELECT $1::jsonb AS r) AS given",
        {recordJson}, result, error);
}

bool ChipTable::ReadAll(std::vector<std::string>& records, std::string& error)
{
    PgResult result;
    if (!database_.Exec("SELECT record::text FROM vel52_chips ORDER BY id", {}, result, error))
        return false;
    // Cleared only once the query has succeeded, so a failure leaves the caller's list as it was.
    records.clear();
    for (int row = 0; row < result.Rows(); ++row)
        records.push_back(result.Value(row, 0));
    return true;
}
