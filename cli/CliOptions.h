// The command line of vel52-cli: one chip, one port, the operations to run and
// the options that shape them. Parsing checks everything that can be checked
// before the programmer is touched; the text of --help is here as well.
#pragma once

#include "cli/SerialFormat.h"
#include "cli/SerialNumbering.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

enum class FileFormat : unsigned char { ByExtension, Hex, Binary, SRecord };

// --lock: the lock bits to set. For the 1051/2051 group, which has two lock
// bits, "2" and "all" both mean both bits.
enum class LockChoice : unsigned char { None, Bit1, Bits12, All };

struct CliOptions {
    std::string Chip; // the canonical name, "AT89C51"
    std::string Port; // the first of Ports; empty: the port configured in VEL52.CFG
    // Every -P (a value with commas names several): more than one is a gang run,
    // one programmer per port driven at once.
    std::vector<std::string> Ports;

    bool Identify = false;
    bool Erase = false;
    bool BlankCheck = false;
    std::string WriteFile;
    std::string VerifyFile;
    std::string ReadFile;
    LockChoice Lock = LockChoice::None;

    bool NoErase = false;
    bool NoVerify = false;
    std::optional<int> Address; // load address of a binary file
    FileFormat Format = FileFormat::ByExtension;
    bool ForceBinary = false; // --force-binary: an object file's own bytes are the image
    bool NoEofOk = false;     // --no-eof-ok: a HEX or S-record image without its end record
    bool Yes = false;
    bool Quiet = false;

    bool Checksum = false;        // --checksum: read the chip, show its checksums
    bool VerifyImageOnly = false; // --verify=image: compare only the blocks the image holds
    bool VerifyBlankRest = false; // --verify=image,blank-rest: and blank-check the blocks past them
    std::string LogFile;          // --log: one JSON line per chip
    std::optional<SerialNumbering> Serial;
    std::optional<SerialFormat> SerialLayout; // --serial-format; empty: le32
    std::string SerialFile;
    std::string SerialDb;     // --serial-db: a connection string, checked to hold no password
    std::string SerialName;   // --serial-name: the database's sequence; empty: the image's file name
    std::string LogDb;        // --log-db: the chip log in the database
    std::string ReportSource; // --report: a JSON log file, or a connection string
    std::string HtmlFile;     // --html: the report as a page
    bool SerialOverwrite = false;
    bool Repeat = false;      // --repeat, also set by --count and --auto-detect
    std::optional<int> Count; // --count N: stop after N chips
    bool AutoDetect = false;  // wait for the next chip by its signature

    std::string TraceFile; // every line sent and received, with its time
    bool Verbose = false;  // the same trace on standard error

    bool Help = false;
    bool Version = false;
    bool ListPorts = false;

    // True when the run compares the chip with a file: -v, or -w without --no-verify.
    bool Verifies() const { return !VerifyFile.empty() || (!WriteFile.empty() && !NoVerify); }
    SerialFormat Layout() const { return SerialLayout.value_or(SerialFormat::Default()); }
    // The sequence --serial-db takes its numbers from: --serial-name, else the
    // image's file name without its folder.
    std::string SequenceName() const;
};

// Parses the arguments (without the program name) and checks that they go
// together. False with a one-line reason on a usage error. With no operation
// named, the run identifies the programmer and the chip.
bool ParseCliOptions(std::span<const std::string> arguments, CliOptions& options, std::string& error);

// The format a file is read or written in: the one chosen with -f, else by
// extension (.hex .ihx .ihex in any case: Intel HEX; .s19 .s28 .s37 .srec .mot:
// Motorola S-records; anything else: binary).
FileFormat FormatOf(const std::string& fileName, FileFormat chosen);

// Whether a --report SOURCE names a database (a postgresql:// URI or key=value
// pairs, a key before the first '=') rather than a log file (./a=b.jsonl).
bool IsConnectionString(const std::string& source);

// The text of --help.
const char* CliUsageText();
