// One connection to PostgreSQL through libpq, closed with the object. Every
// wait is bounded: connecting gives up after connect_timeout (10 s unless the
// connection string says otherwise), and TCP keepalives end a query on a
// connection whose network went away. A connection found broken is opened
// anew at its next use, once. Not for several threads at once: its users hold
// a lock of their own.
#pragma once

#include "records/PgResult.h"

#include <libpq-fe.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class PgConnection {
public:
    // A parameter of a statement; nullopt is SQL NULL.
    using Parameter = std::optional<std::string>;

    // Connects; false with the reason (libpq's, which never holds the
    // password). The connection string must have passed ConnectionText::Check.
    bool Open(const std::string& conninfo, std::string& error);
    bool Connected() const;
    // Opens the connection again when it is broken; false with the reason.
    bool Ensure(std::string& error);
    // Runs one statement (in a transaction of its own unless one is open),
    // after Ensure. A failure's reason is in the result, or in error when the
    // connection could not be made.
    PgResult Exec(const std::string& sql, const std::vector<Parameter>& parameters, std::string& error);
    PgResult Exec(const std::string& sql, std::string& error) { return Exec(sql, {}, error); }

private:
    std::string Reason() const;
    static bool ConnectionFault(const PgResult& result);

    struct Finish {
        void operator()(PGconn* connection) const { PQfinish(connection); }
    };
    std::unique_ptr<PGconn, Finish> connection_;
    // A statement failed as a connection fails (the server shut down, the
    // network went away) while libpq may still call the connection good.
    bool broken_ = false;
};
