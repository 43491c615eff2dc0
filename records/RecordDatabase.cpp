// The record database and its schema.
#include "records/RecordDatabase.h"

#include "records/ConnectionText.h"

#include <cstdlib>

namespace {

// Several benches may start at once against a fresh database: the tables are
// made under a transaction-scoped advisory lock, so only one of them makes
// them and the others find them made.
constexpr const char* SchemaLock = "SELECT pg_advisory_xact_lock(52005200)";

constexpr const char* Tables = R"SQL(
CREATE TABLE IF NOT EXISTS vel52_schema (version integer NOT NULL);
CREATE TABLE IF NOT EXISTS vel52_serial_sequences (
    name text PRIMARY KEY,
    first_number numeric(20) NOT NULL,
    step numeric(20) NOT NULL,
    next_number numeric(20) NOT NULL,
    created timestamptz NOT NULL DEFAULT now(),
    last_reserved timestamptz
);
CREATE TABLE IF NOT EXISTS vel52_chips (
    id bigserial PRIMARY KEY,
    done_at timestamptz NOT NULL,
    host text NOT NULL,
    run_id text NOT NULL,
    port text NOT NULL,
    chip text NOT NULL,
    signature text NOT NULL,
    image text NOT NULL,
    image_crc32 text,
    serial numeric(20),
    serial_bytes text,
    differences bigint,
    exit_code integer NOT NULL,
    record jsonb NOT NULL
);
CREATE INDEX IF NOT EXISTS vel52_chips_serial ON vel52_chips (serial);
CREATE INDEX IF NOT EXISTS vel52_chips_done_at ON vel52_chips (done_at);
)SQL";

} // namespace

RecordDatabase::RecordDatabase(std::string conninfo, std::function<bool()> stop)
    : conninfo_(std::move(conninfo)), shown_(ConnectionText::Shown(conninfo_)), connection_(std::move(stop))
{
}

std::string RecordDatabase::Failure(const std::string& reason) const
{
    return "database " + shown_ + ": " + reason;
}

bool RecordDatabase::Open(std::string& error)
{
    std::lock_guard hold(mutex_);
    std::string reason;
    if (!connection_.Open(conninfo_, reason)) {
        error = Failure(reason);
        return false;
    }
    return CreateSchema(error);
}

// The tables are made only where there are none: a bench's role needs no
// right to make or own them once they are there (README: "Several benches").
bool RecordDatabase::CreateSchema(std::string& error)
{
    std::string reason;
    bool locked = connection_.Exec("BEGIN", reason).Ok() && connection_.Exec(SchemaLock, reason).Ok();
    PgResult exists = locked ? connection_.Exec("SELECT to_regclass('vel52_schema') IS NOT NULL", reason) : PgResult();
    bool made = exists.Ok() && exists.Rows() == 1 && exists.Value(0, 0) == "t";
    if (exists.Ok() && !made && !connection_.Exec(Tables, reason).Ok())
        exists = PgResult();
    PgResult version = exists.Ok() ? connection_.Exec("SELECT max(version) FROM vel52_schema", reason) : PgResult();
    if (!version.Ok() || version.Rows() != 1) {
        connection_.Exec("ROLLBACK", reason);
        error = Failure("cannot " + std::string(made ? "read the schema version" : "create the tables") +
                        " of the chip records: " + reason);
        return false;
    }
    if (!version.IsNull(0, 0) && std::atoi(version.Value(0, 0).c_str()) > SchemaVersion) {
        connection_.Exec("ROLLBACK", reason);
        error =
            Failure("its tables are of schema version " + version.Value(0, 0) + ", newer than this vel52-cli knows (" +
                    std::to_string(SchemaVersion) + "): use the vel52-cli that made them, or a newer one");
        return false;
    }
    if (version.IsNull(0, 0) &&
        !connection_.Exec("INSERT INTO vel52_schema (version) VALUES ($1)", {std::to_string(SchemaVersion)}, reason)
             .Ok()) {
        connection_.Exec("ROLLBACK", reason);
        error = Failure("cannot record the schema version: " + reason);
        return false;
    }
    if (!connection_.Exec("COMMIT", reason).Ok()) {
        error = Failure("cannot create the tables of the chip records: " + reason);
        return false;
    }
    return true;
}

bool RecordDatabase::Reconnect(std::string& error)
{
    std::lock_guard hold(mutex_);
    // A connection whose server restarted looks fine until it is used: a
    // statement tells, and a broken one is opened anew.
    std::string reason;
    if (connection_.Exec("SELECT 1", reason).Ok())
        return true;
    if (connection_.Ensure(reason) && connection_.Exec("SELECT 1", reason).Ok())
        return true;
    error = Failure(reason);
    return false;
}

bool RecordDatabase::Exec(const std::string& sql, const std::vector<PgConnection::Parameter>& parameters,
                          PgResult& result, std::string& error)
{
    std::lock_guard hold(mutex_);
    std::string reason;
    result = connection_.Exec(sql, parameters, reason);
    if (result.Ok())
        return true;
    error = Failure(reason);
    return false;
}

bool RecordDatabase::Lost()
{
    std::lock_guard hold(mutex_);
    return !connection_.Connected();
}
