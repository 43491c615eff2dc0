// A connection string as given on the command line (key=value pairs or a
// postgresql:// URI), checked before it is used: a password in it is refused,
// since a command line is seen by every user of the machine (ps) and lands in
// shell histories; libpq takes one from PGPASSWORD or ~/.pgpass instead. What
// messages show of it is built from its harmless parts alone.
#pragma once

#include <string>

class ConnectionText {
public:
    // False with the reason for a string libpq cannot read, or one that holds
    // a password (password=, sslpassword=, or user:password@ in a URI). The
    // reason never repeats the string or any part of it.
    static bool Check(const std::string& conninfo, std::string& error);
    // "dbname=line host=/run/postgresql user=bench": the database, host, port
    // and user, for messages; "the default database" when none is named.
    static std::string Shown(const std::string& conninfo);
};
