// One result of libpq, freed with it: the status, the rows' text values and,
// for a failure, the server's or the library's reason.
#pragma once

#include <libpq-fe.h>

#include <memory>
#include <string>

class PgResult {
public:
    PgResult() = default;
    explicit PgResult(PGresult* result) : result_(result) {}

    // Whether the command succeeded (with or without rows).
    bool Ok() const;
    // Whether there is a result, and it is a failure.
    bool Failed() const { return result_ && !Ok(); }
    int Rows() const { return result_ ? PQntuples(result_.get()) : 0; }
    bool IsNull(int row, int column) const { return PQgetisnull(result_.get(), row, column) != 0; }
    std::string Value(int row, int column) const;
    // The SQLSTATE of a failure ("40001"), empty without one.
    std::string State() const;
    // The reason of a failure in one line, as the server or the library gave it.
    std::string Reason() const;

private:
    struct Clear {
        void operator()(PGresult* result) const { PQclear(result); }
    };
    std::unique_ptr<PGresult, Clear> result_;
};
