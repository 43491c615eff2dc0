// A libpq connection, driven without blocking so that a stop ends its waits.
#include "records/PgConnection.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>

namespace {

// The server's notices ("relation already exists, skipping") are no news for
// the user of a production run.
void IgnoreNotice(void*, const char*) {}

constexpr int SliceMs = 100;

// Waits up to one slice for the socket; false on a poll error.
bool AwaitSocket(int fd, short events)
{
    pollfd entry{fd, events, 0};
    int n = ::poll(&entry, 1, SliceMs);
    return n >= 0 || errno == EINTR;
}

} // namespace

// The defaults come first: what the connection string sets wins (the string
// is expanded in the place of dbname, after them).
bool PgConnection::Open(const std::string& conninfo, std::string& error)
{
    const char* const keywords[] = {"connect_timeout",  "keepalives_idle",  "keepalives_interval",
                                    "keepalives_count", "tcp_user_timeout", "fallback_application_name",
                                    "client_encoding",  "dbname",           nullptr};
    const char* const values[] = {"10", "5", "2", "3", "10000", "vel52-cli", "UTF8", conninfo.c_str(), nullptr};
    conninfo_ = conninfo;
    connection_.reset(PQconnectStartParams(keywords, values, 1));
    broken_ = false;
    if (!connection_) {
        error = "out of memory for a database connection";
        return false;
    }
    PQsetNoticeProcessor(connection_.get(), IgnoreNotice, nullptr);
    return Poll(PQconnectPoll, error);
}

// The connection's connect_timeout, which libpq leaves to a caller that
// polls: 0 or less means the default's 10 s, as a bound is always kept.
int PgConnection::ConnectSeconds() const
{
    int seconds = 10;
    PQconninfoOption* options = PQconninfo(connection_.get());
    for (PQconninfoOption* option = options; option && option->keyword; ++option)
        if (std::strcmp(option->keyword, "connect_timeout") == 0 && option->val && std::atoi(option->val) > 0)
            seconds = std::atoi(option->val);
    PQconninfoFree(options);
    return seconds;
}

// The steps of a connection (or a reset) until it is made or fails, each
// wait for the socket a slice between which a stop and the bound are seen.
bool PgConnection::Poll(PostgresPollingStatusType (*step)(PGconn*), std::string& error)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(ConnectSeconds());
    PostgresPollingStatusType status = PGRES_POLLING_WRITING;
    while (status != PGRES_POLLING_OK && PQstatus(connection_.get()) != CONNECTION_BAD) {
        if (Stopped() || std::chrono::steady_clock::now() > deadline) {
            error = Stopped() ? "interrupted while connecting"
                              : "no connection within " + std::to_string(ConnectSeconds()) + " s";
            connection_.reset();
            return false;
        }
        int fd = PQsocket(connection_.get());
        bool ready = fd < 0 || AwaitSocket(fd, status == PGRES_POLLING_READING ? POLLIN : POLLOUT);
        if (ready)
            status = step(connection_.get());
        if (status == PGRES_POLLING_FAILED)
            break;
    }
    if (PQstatus(connection_.get()) == CONNECTION_OK)
        return true;
    error = Reason();
    return false;
}

bool PgConnection::Connected() const
{
    return connection_ && !broken_ && PQstatus(connection_.get()) == CONNECTION_OK;
}

// No SQLSTATE: libpq's own failure (the connection); class 08 is a connection
// exception, 57P01-57P03 a server shutting down or starting.
bool PgConnection::ConnectionFault(const PgResult& result)
{
    std::string state = result.State();
    return state.empty() || state.rfind("08", 0) == 0 || state.rfind("57P", 0) == 0;
}

bool PgConnection::Ensure(std::string& error)
{
    if (!connection_) // given up while connecting, or while waiting for a reply
        return !conninfo_.empty() ? Open(conninfo_, error) : (error = "no database connection", false);
    if (Connected())
        return true;
    broken_ = false;
    if (PQresetStart(connection_.get()) == 1 && Poll(PQresetPoll, error))
        return true;
    if (connection_)
        error = Reason();
    return false;
}

// The reply read as it comes, a slice at a time. A stop gives the statement
// up: the connection is dropped (its outcome unknown to us, as after a lost
// network) and opened anew at its next use.
bool PgConnection::AwaitReply(std::string& error)
{
    while (PQisBusy(connection_.get())) {
        if (Stopped()) {
            error = "interrupted while waiting for the database";
            broken_ = true;
            PQfinish(connection_.release());
            return false;
        }
        if (!AwaitSocket(PQsocket(connection_.get()), POLLIN) || !PQconsumeInput(connection_.get()))
            break; // the results say why
    }
    return true;
}

PgResult PgConnection::Exec(const std::string& sql, const std::vector<Parameter>& parameters, std::string& error)
{
    if (!Ensure(error))
        return PgResult();
    std::vector<const char*> values;
    for (const Parameter& parameter : parameters)
        values.push_back(parameter ? parameter->c_str() : nullptr);
    // Without parameters several statements may go at once (the schema's).
    int sent = values.empty() ? PQsendQuery(connection_.get(), sql.c_str())
                              : PQsendQueryParams(connection_.get(), sql.c_str(), static_cast<int>(values.size()),
                                                  nullptr, values.data(), nullptr, nullptr, 0);
    if (!sent) {
        broken_ = PQstatus(connection_.get()) != CONNECTION_OK;
        error = Reason();
        return PgResult();
    }
    if (!AwaitReply(error))
        return PgResult();
    PgResult kept;
    for (PGresult* next; (next = PQgetResult(connection_.get())) != nullptr;) {
        PgResult result(next);
        if (kept.Ok() || !kept.Failed())
            kept = std::move(result);
    }
    if (!kept.Ok()) {
        broken_ = ConnectionFault(kept) || PQstatus(connection_.get()) != CONNECTION_OK;
        error = kept.Reason();
        if (error.empty())
            error = Reason();
    }
    return kept;
}

// libpq's message in one line.
std::string PgConnection::Reason() const
{
    std::string reason = connection_ ? PQerrorMessage(connection_.get()) : "no database connection";
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' '))
        reason.pop_back();
    for (char& c : reason)
        if (c == '\n')
            c = ' ';
    return reason.empty() ? "the database connection failed" : reason;
}
