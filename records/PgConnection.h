// One connection to PostgreSQL through libpq, closed with the object. Every
// wait is bounded and ends early on a stop request: connecting gives up after
// connect_timeout (10 s unless the connection string says otherwise), TCP
// keepalives end a query on a connection whose network went away, and the
// waits for the socket are slices of a tenth of a second between which the
// `stop` callback is asked. A connection found broken is opened anew at its
// next use, once. Not for several threads at once: its users hold a lock of
// their own.
#pragma once

#include "records/PgResult.h"

#include <libpq-fe.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PgConnection {
public:
    // A parameter of a statement; nullopt is SQL NULL.
    using Parameter = std::optional<std::string>;

    // `stop`, when given, says when a wait must end (Ctrl-C).
    explicit PgConnection(std::function<bool()> stop = {}) : stop_(std::move(stop)) {}

    // Connects; false with the reason (libpq's, which never holds the
    // password). The connection string must have passed ConnectionText::Check.
    bool Open(const std::string& conninfo, std::string& error);
    bool Connected() const;
    // Opens the connection again when it is broken; false with the reason.
    bool Ensure(std::string& error);
    // Runs one statement (in a transaction of its own unless one is open),
    // after Ensure; without parameters several may go at once, the result
    // being the last one's or the first failure's. A failure's reason is in
    // error.
    PgResult Exec(const std::string& sql, const std::vector<Parameter>& parameters, std::string& error);
    PgResult Exec(const std::string& sql, std::string& error) { return Exec(sql, {}, error); }

private:
    bool Poll(PostgresPollingStatusType (*step)(PGconn*), std::string& error);
    bool AwaitReply(std::string& error);
    bool Stopped() const { return stop_ && stop_(); }
    int ConnectSeconds() const;
    std::string Reason() const;
    static bool ConnectionFault(const PgResult& result);

    struct Finish {
        void operator()(PGconn* connection) const { PQfinish(connection); }
    };
    std::function<bool()> stop_;
    std::string conninfo_; // for opening it again
    std::unique_ptr<PGconn, Finish> connection_;
    // A statement failed as a connection fails (the server shut down, the
    // network went away) while libpq may still call the connection good.
    bool broken_ = false;
};
