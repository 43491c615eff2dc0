// A libpq result.
#include "records/PgResult.h"

bool PgResult::Ok() const
{
    // An empty result is neither Ok nor Failed; PgConnection::Exec relies on this to let the first
    // real result replace its empty start.
    if (!result_)
        return false;
    ExecStatusType status = PQresultStatus(result_.get());
    // A query that returns rows reports PGRES_TUPLES_OK even when it found none, so success says
    // nothing about Rows().
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

std::string PgResult::Value(int row, int column) const
{
    const char* value = PQgetvalue(result_.get(), row, column);
    return value ? value : "";
}

std::string PgResult::State() const
{
    // A failure raised by libpq itself carries no SQLSTATE; PgConnection::ConnectionFault reads
    // the empty text as a lost connection.
    const char* state = result_ ? PQresultErrorField(result_.get(), PG_DIAG_SQLSTATE) : nullptr;
    return state ? state : "";
}

std::string PgResult::Reason() const
{
    std::string reason = result_ ? PQresultErrorMessage(result_.get()) : "";
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' '))
        reason.pop_back();
    for (char& c : reason)
        if (c == '\n')
            c = ' ';
    return reason;
}
