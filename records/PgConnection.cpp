// A libpq connection.
#include "records/PgConnection.h"

namespace {

// The server's notices ("relation already exists, skipping") are no news for
// the user of a production run.
void IgnoreNotice(void*, const char*) {}

} // namespace

// The defaults come first: what the connection string sets wins (the string
// is expanded in the place of dbname, after them).
bool PgConnection::Open(const std::string& conninfo, std::string& error)
{
    const char* const keywords[] = {"connect_timeout", "keepalives_idle", "keepalives_interval", "keepalives_count",
        "tcp_user_timeout", "fallback_application_name", "client_encoding", "dbname", nullptr};
    const char* const values[] = {"10", "5", "2", "3", "10000", "vel52-cli", "UTF8", conninfo.c_str(), nullptr};
    connection_.reset(PQconnectdbParams(keywords, values, 1));
    if (!connection_) {
        error = "out of memory for a database connection";
        return false;
    }
    PQsetNoticeProcessor(connection_.get(), IgnoreNotice, nullptr);
    if (PQstatus(connection_.get()) != CONNECTION_OK) {
        error = Reason();
        return false;
    }
    return true;
}

bool PgConnection::Connected() const { return connection_ && !broken_ && PQstatus(connection_.get()) == CONNECTION_OK; }

// No SQLSTATE: libpq's own failure (the connection); class 08 is a connection
// exception, 57P01-57P03 a server shutting down or starting.
bool PgConnection::ConnectionFault(const PgResult& result)
{
    std::string state = result.State();
    return state.empty() || state.rfind("08", 0) == 0 || state.rfind("57P", 0) == 0;
}

bool PgConnection::Ensure(std::string& error)
{
    if (!connection_) {
        error = "no database connection";
        return false;
    }
    if (Connected())
        return true;
    PQreset(connection_.get());
    broken_ = PQstatus(connection_.get()) != CONNECTION_OK;
    if (Connected())
        return true;
    error = Reason();
    return false;
}

PgResult PgConnection::Exec(const std::string& sql, const std::vector<Parameter>& parameters, std::string& error)
{
    if (!Ensure(error))
        return PgResult();
    std::vector<const char*> values;
    for (const Parameter& parameter : parameters)
        values.push_back(parameter ? parameter->c_str() : nullptr);
    // Without parameters several statements may go at once (the schema's).
    PgResult result(values.empty() ? PQexec(connection_.get(), sql.c_str())
                                   : PQexecParams(connection_.get(), sql.c_str(), static_cast<int>(values.size()), nullptr,
                                         values.data(), nullptr, nullptr, 0));
    if (!result.Ok()) {
        broken_ = ConnectionFault(result) || PQstatus(connection_.get()) != CONNECTION_OK;
        error = result.Reason();
        if (error.empty())
            error = Reason();
    }
    return result;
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
