// Checking and showing a connection string.
#include "records/ConnectionText.h"

#include <libpq-fe.h>

#include <cstring>
#include <memory>

namespace {

// Frees the whole array PQconninfoParse hands out, its strings included. Check and Shown may
// therefore return in mid-walk, but must copy whatever text they keep.
struct FreeOptions {
    void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};
using ParsedOptions = std::unique_ptr<PQconninfoOption, FreeOptions>;

// libpq's parse error is not passed on: it quotes the text around the fault,
// which may be a password given the wrong way.
ParsedOptions Parse(const std::string& conninfo)
{
    // libpq allocates the message on a failed parse, so it is freed here although nobody reads it;
    // a null result is all the callers learn of the failure.
    char* message = nullptr;
    ParsedOptions options(PQconninfoParse(conninfo.c_str(), &message));
    if (message)
        PQfreemem(message);
    return options;
}

} // namespace

bool ConnectionText::Check(const std::string& conninfo, std::string& error)
{
    ParsedOptions options = Parse(conninfo);
    if (!options) {
        error = "not a connection string libpq can read (key=value pairs such as \"host=db1 dbname=line\", or a "
                "postgresql:// URI)";
        return false;
    }
    // The array lists every option libpq knows, set or not, and ends at an entry with a null
    // keyword. An option left out has a null val, hence the test before it is read. A password
    // inside a URI turns up under the same keyword as password=, so one comparison covers both
    // forms.
    for (const PQconninfoOption* option = options.get(); option->keyword; ++option) {
        bool secret = std::strcmp(option->keyword, "password") == 0 || std::strcmp(option->keyword, "sslpassword") == 0;
        if (secret && option->val && *option->val) {
            error = "the connection string holds a password; a command line is no place for one (other users see it): "
                    "give it in ~/.pgpass or in PGPASSWORD";
            return false;
        }
    }
    return true;
}

std::string ConnectionText::Shown(const std::string& conninfo)
{
    // An unreadable string gives null options, so the loop has nothing to walk and the default
    // text comes out. The outer loop sets the order: "port=5433 dbname=line" is shown as
    // "dbname=line port=5433".
    ParsedOptions options = Parse(conninfo);
    std::string shown;
    for (const char* harmless : {"dbname", "host", "hostaddr", "port", "user"})
        for (const PQconninfoOption* option = options ? options.get() : nullptr; option && option->keyword; ++option)
            if (std::strcmp(option->keyword, harmless) == 0 && option->val && *option->val)
                shown += std::string(shown.empty() ? "" : " ") + harmless + "=" + option->val;
    return shown.empty() ? "the default database" : shown;
}
