// The database that holds the chip records and serial number sequences of a
// line's benches: one connection, opened with the tables created when missing.
// The schema's version is kept in the database (vel52_schema); one newer than
// this program knows is refused, since its tables may mean something else.
// Thread safe: the ports of a gang share it, one statement at a time.
#pragma once

#include "records/PgConnection.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

class RecordDatabase {
public:
    // The schema version this program creates and understands.
    static constexpr int SchemaVersion = 1;

    // The connection string must have passed ConnectionText::Check; `stop`,
    // when given, ends the waits for the server (Ctrl-C).
    explicit RecordDatabase(std::string conninfo, std::function<bool()> stop = {});

    // Connects and creates the tables when missing; false with the reason
    // (unreachable, refused, a newer schema), which names the database by its
    // harmless parts.
    bool Open(std::string& error);
    // Connects again after the connection broke; false with the reason.
    bool Reconnect(std::string& error);
    // One statement in a transaction of its own; false with the reason.
    bool Exec(const std::string& sql, const std::vector<PgConnection::Parameter>& parameters, PgResult& result,
              std::string& error);
    // Whether the connection is broken (the server went away, the network was
    // cut), as the last statement or connection attempt found it.
    bool Lost();
    // "dbname=line host=db1": the database for messages.
    const std::string& Shown() const { return shown_; }

private:
    bool CreateSchema(std::string& error);
    std::string Failure(const std::string& reason) const;

    std::string conninfo_;
    std::string shown_;
    std::mutex mutex_;
    PgConnection connection_;
};
