// Parsing and checking the command line of vel52-cli.
#include "cli/CliOptions.h"

#include "buffer/AddressRange.h"
#include "link/Processor.h"
#include "platform/TextCase.h"
#include "records/ConnectionText.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

// CliUsageText hands this text out as it stands. Nothing builds it from OptionTable, so an option
// that is added, renamed or given other limits must be changed here by hand too. It is a raw
// string that runs to the closing )USAGE", so quotes and backslashes need no escapes and the line
// breaks are part of the text.
const char* const UsageText = R"USAGE(Usage: vel52-cli -c CHIP [-P PORT] [options] [operations]

Programs AT89C51/52, AT89C1051/2051 and AT89LV51/52 microcontrollers in the VEL52
device programmer from the command line: for build scripts, Makefiles and
production benches, over SSH or without a display.

  -c, --chip CHIP        AT89C51 AT89C52 AT89C1051 AT89C2051 AT89LV51 AT89LV52
  -P, --port PORT        a serial device (/dev/ttyUSB0, or ttyUSB0), COM1 or COM2,
                         or "sim" for the programmer simulator; default: the port
                         configured in VEL52.CFG in the working directory (COM2
                         without one). COMn is $VEL52_COMn, else the device
                         chosen in the program (~/.config/vel52/ports.conf),
                         else /dev/ttyS0 or /dev/ttyS1, as the program maps them.
                         Given several times (or -P PORT1,PORT2): one programmer
                         per port, all driven at once (gang), see "Production".

Operations run in this order, whatever their order on the line, and the run stops
at the first one that fails. Without any, --identify runs.
  -i, --identify         show the programmer's version and the chip's signature
  -e, --erase            erase the chip
  -b, --blank-check      check that the chip is blank
  -w, --write FILE       program FILE: the buffer starts all FFh, the file is
                         loaded, the chip is erased (unless --no-erase, or -e
                         erased it already), programmed, and verified (unless
                         --no-verify)
  -v, --verify FILE      compare the chip with FILE and list every difference
      --checksum         read the chip and show its CRC-32 and byte sum
  -r, --read FILE        read the chip's whole memory into FILE
                         (FILE "-": standard input for -w and -v, output for -r)
  -l, --lock 1|2|all     set lock bits, last: 1 sets bit 1, 2 bits 1 and 2, all
                         every bit (an AT89C1051/2051 has two); refused unless the
                         chip is verified in this run (-w, or -v)

Options:
      --no-erase         -w programs without erasing first
      --no-verify        -w does not verify what it programmed
  -a, --address HEX      load address of a binary FILE (default 0000)
  -f, --format hex|bin|srec
                         file format; without it, see "Formats" below. Intel HEX
                         is written in records of 16 bytes, Motorola S-records
                         (S19) in records of 32, binary as the chip's bytes.
      --force-binary     program an object file's own bytes as a binary image
                         (an ELF, OMF-51 or archive file is refused without it)
      --no-eof-ok        take an Intel HEX or S-record image without its end
                         record (without it such a file is refused: it may
                         have been cut short)
      --verify=image     the verify of -w and -v compares only the blocks the
                         image holds (by default the whole chip, which also
                         proves the erase of the rest); a file named "image" is
                         -v image or --verify ./image. It proves nothing past
                         the image: a chip whose erase did not take there (a
                         weak chip) passes with old bytes behind the image
      --verify=image,blank-rest
                         compare the blocks the image holds and blank-check the
                         rest of the chip: a rest that is not blank fails (exit
                         5) with its first byte named. The safe choice for
                         production, as the default is: both prove the image
                         and the erase and read every block, so they take about
                         as long; --verify=image alone is much faster but only
                         for chips known to be erased
  -y, --yes              go on when the signature differs from the chip named
                         (an empty socket, FF FF FF, is refused all the same)
  -q, --quiet            no progress output
      --trace FILE       write every line sent to and received from the
                         programmer into FILE, with a timestamp (seconds since
                         the start) and the direction; attach it to a report
                         about a programmer that misbehaves
      --verbose          write the same trace on standard error
      --list-ports       list serial devices (with their /dev/serial/by-id
                         names) and exit
  -h, --help             this text and exit
      --version          the program's version and exit

Production:
      --repeat           after each chip, one result line, then wait for the
                         next chip and run again, until q, Ctrl-C or --count;
                         on a terminal: "Insert the next chip, Enter to program,
                         q to stop"; without one, --auto-detect or --count is
                         needed. A summary follows: chips passed, failed by
                         reason, the time per chip.
      --count N          stop after N chips (implies --repeat; without a
                         terminal or --auto-detect the chips run one after the
                         other without a wait)
      --auto-detect      wait for the next chip by its signature (polled about
                         three times a second): it starts when the socket goes
                         from empty or another chip to the chip named (implies
                         --repeat). A change counts once it has lasted: three
                         polls in a row, 0.3 s apart, see it (keep the socket
                         empty for a second); a damaged reply counts for neither
      --serial ADDR:START[:STEP]
                         write a serial number into each chip at ADDR (hex), the
                         first START, then every STEP on (default 1); refused
                         where the image holds data (a byte other than FFh).
                         A number written FFh in every byte would read as a
                         chip never numbered, so 65535 (le16, be16) and
                         4294967295 (le32, be32) are refused, not skipped: each
                         is the last of its format. A run that reaches it
                         stops, failing that chip before it is programmed
                         (exit 2)
      --serial-format le16|be16|le32|be32|bcd8|ascii:N
                         how the number is written (default le32): le16 and
                         be16 from 0 to 65534, le32 and be32 to 4294967294,
                         bcd8 to 99999999, ascii:N N digits
      --serial-file FILE keep the next number in FILE across runs: each number is
                         reserved there (durably) before its chip is programmed,
                         never handed out twice; a failed chip's number is spent
      --serial-db CONNINFO
                         take the numbers from a sequence in a PostgreSQL
                         database shared by several benches (CONNINFO: a libpq
                         connection string such as "host=db1 dbname=line
                         user=bench", or a postgresql:// URI; the password
                         only from ~/.pgpass or PGPASSWORD, never here): each
                         number is reserved in its own committed transaction
                         before its chip is programmed, never handed out twice
                         on any host; a failed chip's number is spent. The
                         tables are created when missing
      --serial-name NAME the sequence of --serial-db (default: the image's file
                         name); made with START and STEP at its first use,
                         after that its next number wins
      --serial-overwrite write the number over data of the image
      --log FILE         append one JSON line per chip to FILE (time, port, chip,
                         signature, image and CRC-32, serial number, operations
                         with result and duration, differences, exit code). A
                         line the disk cannot take whole is cut off again and
                         the chip fails (exit 2); a line a crash left torn is
                         closed, so each record stays on a line of its own.
                         FILE and the --serial-file must be regular files (a
                         named pipe or a device is refused before any chip)
      --log-db CONNINFO  insert each chip's record (the fields of --log, the
                         host and the run) into the database as soon as the
                         chip is done; an insert that fails fails the chip
                         (exit 2) and its record goes to standard error. May
                         be given with --log.
                         A database that cannot be reached, or whose tables
                         are newer than this program, refuses the run before
                         any chip (exit 2). One that goes away mid-run fails
                         the chip that needed it (exit 2); with --repeat the
                         run waits, trying again after 1, 2, 4 ... 16 s, until
                         it is back or Ctrl-C

Report:
      --report SOURCE    print per day and per port the chips passed and failed
                         by reason, the yield, the time per chip and the serial
                         numbers used; SOURCE is a --log file or a --log-db
                         CONNINFO (a file name with '=' in it: ./a=b.jsonl)
      --html FILE        with --report: also write the report as a page (tables
                         and charts, no network needed to view it)

Every -w, -v and -r shows the CRC-32 and the 16-bit byte sum over the chip's size
(FFh past the image) on standard output. A write right after an erase leaves out
the blocks at the image's end that hold only FFh.
With several ports each runs the same operations on a link and a thread of its
own; serial numbers come from one sequence; messages carry the port's name; the
exit code is 0 when every chip passed, else that of the first failure in port
order.

FILE "-" is standard input for -w and -v (one of them), standard output for -r
(then -f is needed, and the identification and differences go to standard error).
Pipes work by name too (-w /dev/stdin, -w <(...)): every file is read once, whole.

Formats: -f decides when given. Else the content: a file whose first non-blank
character is ":" is Intel HEX, one that starts with S-records (S0..S9) is Motorola
S-records, whatever the names (a UTF-8 byte order mark in front is skipped); an ELF
file is loaded by its segments' physical addresses; other object files (OMF-51,
archives, sdcc objects and libraries) are refused with how to make an image, also
under -f bin unless --force-binary. Then the name: .hex .ihx .ihex is Intel HEX,
.s19 .s28 .s37 .srec .mot S-records. Plain text (only printable ASCII, tabs and
line ends) is refused; anything else is binary. Standard input needs -f unless
its content tells. -r writes by -f, else by extension (binary for other names).
A HEX or S-record image is checked whole first: a record with a wrong checksum, a
bad digit or a wrong length, a record type the format does not have, records that
write different data over the same address, and a file without its end record
(unless --no-eof-ok) are refused, naming the line and the cause.

Files are checked before the programmer is asked anything: a file that cannot be
read, is empty, is neither a regular file nor a pipe, is larger than 16 MB, is
plain text, is not a valid image or holds data beyond the chip's memory (data
after an extended address record of a non-zero base lie at 10000h or above) is
refused, naming the first address beyond the chip.

Messages and progress go to standard error, the identification and the list of
differences to standard output. The programmer's questions are answered by the
options or refused; only when standard input and standard error are both
terminals (and one port runs) are "Try again ?" and "Continue anyway ?" (without
--yes) asked there.

Exit codes:
  0    success
  1    usage error
  2    file error (cannot read, invalid Intel HEX, data beyond the chip, cannot
       write), or the record database (unreachable, refused, newer tables)
  3    no communication (the port cannot be opened, no answer, or a reply that
       cannot be understood)
  4    wrong programmer version, signature mismatch without --yes, or no chip
       in the socket (with --yes too)
  5    verify differences, or chip not blank
  6    the programmer reported an error
  130  interrupted by Ctrl-C (the closing exchange is still sent, the port
       released, no file of -r left); 143 by SIGTERM, 129 by SIGHUP, 141 when
       the reader of standard output or error goes away (a closed pipe), in the
       same order

Environment: VEL52_COM1, VEL52_COM2 (the devices of COM1 and COM2), VEL52_SIM
(the simulator, default vel52-sim beside vel52-cli, else on PATH),
VEL52_SIM_ARGS (simulator options; "-P sim" puts the chip named with -c in its
socket unless they say --chip), VEL52_SIM_ARGS_N (more options for the simulator
of the N-th port only, counted from 1: one faulty programmer in a gang);
libpq's PGHOST, PGDATABASE, PGUSER, PGPASSWORD, PGPASSFILE, ... for --serial-db,
--log-db and --report.
)USAGE";

// Ties a row of OptionTable to its case in ApplyValue or ApplyFlag. The numeric values carry no
// meaning, so the order is free. A new option needs an id here, a row in the table, a case in the
// switch that matches its TakesValue, and its lines in UsageText.
enum class OptionId : unsigned char {
    Chip,
    Port,
    Identify,
    Erase,
    BlankCheck,
    Write,
    Verify,
    Read,
    Lock,
    NoErase,
    NoVerify,
    Address,
    Format,
    Yes,
    Quiet,
    ListPorts,
    Help,
    Trace,
    Verbose,
    Version,
    Checksum,
    Log,
    Serial,
    SerialFormat,
    SerialFile,
    SerialOverwrite,
    Repeat,
    Count,
    AutoDetect,
    ForceBinary,
    NoEofOk,
    SerialDb,
    SerialName,
    LogDb,
    Report,
    Html,
};

// One option as it can be typed. TakesValue decides its whole path: Parser sends a row without a
// value to ApplyFlag, and fetches a value for the others before calling ApplyValue.
struct OptionEntry {
    char Short; // 0: long form only
    const char* Long;
    // Without the leading dashes; Parser::Long strips them before the search and Name puts them
    // back for messages.
    bool TakesValue;
    OptionId Id;
};

// FindShort and FindLong return the first row that matches, so every letter and every long name
// may stand here once only; apart from that the order of the rows does not matter.
constexpr OptionEntry OptionTable[] = {
    {'c', "chip", true, OptionId::Chip},
    {'P', "port", true, OptionId::Port},
    {'i', "identify", false, OptionId::Identify},
    {'e', "erase", false, OptionId::Erase},
    {'b', "blank-check", false, OptionId::BlankCheck},
    {'w', "write", true, OptionId::Write},
    {'v', "verify", true, OptionId::Verify},
    {'r', "read", true, OptionId::Read},
    {'l', "lock", true, OptionId::Lock},
    {0, "no-erase", false, OptionId::NoErase},
    {0, "no-verify", false, OptionId::NoVerify},
    {'a', "address", true, OptionId::Address},
    {'f', "format", true, OptionId::Format},
    {'y', "yes", false, OptionId::Yes},
    {'q', "quiet", false, OptionId::Quiet},
    {0, "list-ports", false, OptionId::ListPorts},
    {'h', "help", false, OptionId::Help},
    {0, "trace", true, OptionId::Trace},
    {0, "verbose", false, OptionId::Verbose},
    {0, "version", false, OptionId::Version},
    {0, "checksum", false, OptionId::Checksum},
    {0, "log", true, OptionId::Log},
    {0, "serial", true, OptionId::Serial},
    {0, "serial-format", true, OptionId::SerialFormat},
    {0, "serial-file", true, OptionId::SerialFile},
    {0, "serial-overwrite", false, OptionId::SerialOverwrite},
    {0, "serial-db", true, OptionId::SerialDb},
    {0, "serial-name", true, OptionId::SerialName},
    {0, "log-db", true, OptionId::LogDb},
    {0, "report", true, OptionId::Report},
    {0, "html", true, OptionId::Html},
    {0, "repeat", false, OptionId::Repeat},
    {0, "count", true, OptionId::Count},
    {0, "auto-detect", false, OptionId::AutoDetect},
    {0, "force-binary", false, OptionId::ForceBinary},
    {0, "no-eof-ok", false, OptionId::NoEofOk},
};

// Finds the row for one letter of a short option, case counting: "-P" is the port, while "-p" is
// unknown. The 0 of long-only rows matches no typed letter. The pointer leads into the constant
// table, so it stays valid for the whole run.
const OptionEntry* FindShort(char c)
{
    for (const OptionEntry& entry : OptionTable)
        if (entry.Short == c)
            return &entry;
    return nullptr;
}

// Takes the name without dashes and without "=value". The whole name must match, so an
// abbreviation such as "--ver" is unknown rather than resolved to --verify, --verbose or
// --version.
const OptionEntry* FindLong(std::string_view name)
{
    for (const OptionEntry& entry : OptionTable)
        if (name == entry.Long)
            return &entry;
    return nullptr;
}

// The option's name for error messages, with both forms when it has two: "-c/--chip" for the chip,
// plain "--trace" where Short is 0.
std::string Name(const OptionEntry& entry)
{
    std::string name = std::string("--") + entry.Long;
    if (entry.Short)
        name = std::string("-") + entry.Short + "/" + name;
    return name;
}

// The chip names with a blank between them, for the messages about a missing or unknown chip. They
// come from ProcessorTypes at each call, so these messages follow that table without a list of
// their own.
std::string ChipList()
{
    std::string list;
    for (const ProcessorType& type : ProcessorTypes())
        list += std::string(list.empty() ? "" : " ") + type.Name;
    return list;
}

// Up to four hexadecimal digits, with an optional 0x in front or h behind.
bool ParseHexAddress(std::string text, int& value)
{
    // Only one of the two marks is taken off: "0x100" and "100h" both become "100", but "0x100h"
    // keeps its h and fails at the digit test. The size checks leave a lone "0x" or "h" whole, and
    // those fail there too.
    if (text.size() > 2 && (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0))
        text.erase(0, 2);
    else if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H'))
        text.pop_back();
    // Tested after the mark is gone, so "0x1FFF" counts as four digits. Four digits give at most
    // FFFFh, which keeps the sum below well within an int.
    if (text.empty() || text.size() > 4)
        return false;
    // On a refusal further down, value may hold the digits read so far; a caller must look at the
    // result before using it.
    value = 0;
    for (char c : text) {
        // The cast matters: isxdigit and isdigit are undefined for a negative char, which a byte
        // of 80h or above can be where char is signed.
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        // Each digit shifts the earlier ones up by one hex place. For "1F": first 1, then 1 * 16 +
        // ('f' - 'a' + 10) = 16 + 15 = 31. LowCase lets one formula serve both cases of the
        // letters.
        value = value * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : LowCase(c) - 'a' + 10);
    }
    return true;
}

// Accepts 1 to 1000000 written in plain digits; a sign, a blank or a unit behind the number is
// refused.
bool ParseCount(const std::string& text, int& count)
{
    // These tests must come before std::stoi, which throws on text without a number and on one too
    // large for int. Seven digits reach 9999999 at most, which fits. The empty text needs its own
    // test because all_of is true for an empty range.
    if (text.empty() || text.size() > 7 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    count = std::stoi(text);
    return count >= 1 && count <= 1000000;
}

// -P PORT, again or with commas: each port once ("sim" may repeat: every one
// starts a simulator of its own).
// COM3, com9, ...: the program has COM1 and COM2 only.
bool IsOtherComPort(const std::string& port)
{
    // Compared in upper case, so "com3" is caught like "COM3", and "com1" passes like "COM1".
    std::string name = UpperCase(port);
    // The size test asks for at least one character after "COM"; without it the bare "COM" would
    // pass the digit test below, which is true for an empty rest.
    if (name.size() < 4 || name.rfind("COM", 0) != 0 || name == "COM1" || name == "COM2")
        return false;
    // Only digits may follow: "COM10" is refused with the hint in AddPorts, while "COMX" is left
    // to be taken as a device name.
    return std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Splits one -P value at its commas and appends each port to options.Ports, so "-P a,b" and "-P a
// -P b" leave the same list. On an error the ports before the faulty one are already in the list,
// which does no harm as the whole parse then fails.
bool AddPorts(CliOptions& options, const std::string& value, std::string& error)
{
    size_t start = 0;
    for (;;) {
        size_t comma = value.find(',', start);
        // At the last port there is no comma and the rest of the text is taken. With a comma at
        // the very end, start equals the text's size, for which substr gives an empty string
        // instead of throwing.
        std::string port = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Catches an empty value as well as a stray comma: "a,,b", ",a" and "a," all have an empty
        // port somewhere.
        if (port.empty()) {
            error = "-P/--port needs a port name (an empty one in '" + value + "')";
            return false;
        }
        if (IsOtherComPort(port)) {
            error = "-P " + port +
                    ": the ports are COM1, COM2 or a device (a path such as /dev/ttyUSB0, or ttyUSB0 "
                    "for /dev/ttyUSB0; --list-ports lists them)";
            return false;
        }
        // The list holds the ports of earlier -P options too, so a repeat is found across options
        // as well as within one value.
        if (port != "sim" && std::find(options.Ports.begin(), options.Ports.end(), port) != options.Ports.end()) {
            error = "-P/--port names " + port + " twice";
            return false;
        }
        options.Ports.push_back(port);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // Port is the first port named on the line, whichever -P is being read now. The loop has
    // pushed at least one port when control gets here, so front() is valid.
    options.Port = options.Ports.front();
    return true;
}

// A value option given twice is a mistake worth stopping for: one of the two
// would be dropped without a word.
bool SetOnce(std::string& target, const std::string& value, const OptionEntry& entry, std::string& error)
{
    // A target that is not empty is the mark of an option already given. That is why an empty
    // value must be refused below: stored, it would look like an option never given, both here and
    // in the checks that test these strings with empty().
    if (!target.empty()) {
        error = Name(entry) + " is given twice";
        return false;
    }
    if (value.empty()) {
        error = Name(entry) + " needs a value";
        return false;
    }
    target = value;
    return true;
}

// A connection string is checked as it is read: one that holds a password is
// refused without repeating it, and the password goes no further.
bool SetConnection(std::string& target, const std::string& value, const OptionEntry& entry, std::string& error)
{
    // An empty value skips the check so that SetOnce can refuse it with its own "needs a value".
    // Check puts its cause in error, and the option's name is then set in front of it.
    if (!value.empty() && !ConnectionText::Check(value, error)) {
        error = Name(entry) + ": " + error;
        return false;
    }
    return SetOnce(target, value, entry, error);
}

// Stores the value of one option, converted and checked by itself; how it fits the other options
// is left to the checks after the parse. False leaves the cause in error. Parser calls it only for
// rows with TakesValue set, from "--name=value", from "-xvalue" and from the next argument.
bool ApplyValue(const OptionEntry& entry, const std::string& value, CliOptions& options, std::string& error)
{
    switch (entry.Id) {
    case OptionId::Chip: {
        // Looked up in upper case, so "at89c51" names the AT89C51.
        const ProcessorType* type = FindProcessorType(UpperCase(value));
        if (!type) {
            error = "unknown chip '" + value + "' (one of " + ChipList() + ")";
            return false;
        }
        // The table's own spelling is kept, not the one typed, so the comparison below sees
        // "at89c51" and "AT89C51" as one chip. Naming the same chip again is accepted; a different
        // one is refused.
        std::string name = type->Name;
        if (!options.Chip.empty() && options.Chip != name) {
            error = Name(entry) + " is given twice";
            return false;
        }
        options.Chip = name;
        return true;
    }
    case OptionId::Port: return AddPorts(options, value, error);
    case OptionId::Log: return SetOnce(options.LogFile, value, entry, error);
    case OptionId::SerialFile: return SetOnce(options.SerialFile, value, entry, error);
    case OptionId::SerialDb: return SetConnection(options.SerialDb, value, entry, error);
    case OptionId::LogDb: return SetConnection(options.LogDb, value, entry, error);
    case OptionId::SerialName: return SetOnce(options.SerialName, value, entry, error);
    case OptionId::Html: return SetOnce(options.HtmlFile, value, entry, error);
    case OptionId::Report:
        // Only a connection string goes through the password check: "host=db1 dbname=line" does,
        // "chips.jsonl" is stored as a file name. Both end in ReportSource, so a file and a
        // database given together are refused as the option given twice.
        if (IsConnectionString(value))
            return SetConnection(options.ReportSource, value, entry, error);
        return SetOnce(options.ReportSource, value, entry, error);
    case OptionId::Serial: {
        // Parsed into a local first, so options.Serial is set only by a value that parsed whole.
        // The later checks take a set Serial to mean that the run numbers its chips.
        SerialNumbering numbering;
        if (options.Serial) {
            error = Name(entry) + " is given twice";
            return false;
        }
        if (!SerialNumbering::Parse(value, numbering, error))
            return false;
        options.Serial = numbering;
        return true;
    }
    case OptionId::SerialFormat: {
        if (options.SerialLayout) {
            error = Name(entry) + " is given twice";
            return false;
        }
        // The optional carries the result: it stays empty when Parse refuses the value, and that
        // is what the return line reports.
        options.SerialLayout = SerialFormat::Parse(value, error);
        return options.SerialLayout.has_value();
    }
    case OptionId::Count: {
        int count = 0;
        if (!ParseCount(value, count)) {
            error = "--count takes a number of chips from 1 to 1000000, not '" + value + "'";
            return false;
        }
        // A count makes no sense without going on to further chips, so it switches on Repeat as
        // well. The checks for runs of several chips then need to look at Repeat alone.
        options.Count = count;
        options.Repeat = true;
        return true;
    }
    case OptionId::Write: return SetOnce(options.WriteFile, value, entry, error);
    case OptionId::Verify: return SetOnce(options.VerifyFile, value, entry, error);
    case OptionId::Read: return SetOnce(options.ReadFile, value, entry, error);
    case OptionId::Trace: return SetOnce(options.TraceFile, value, entry, error);
    case OptionId::Lock: {
        std::string choice = LowerCase(value);
        // None doubles as the mark for a value that matched nothing. It is refused at once, so
        // after a successful parse None can only mean that --lock was not given.
        LockChoice lock = choice == "1"     ? LockChoice::Bit1
                          : choice == "2"   ? LockChoice::Bits12
                          : choice == "all" ? LockChoice::All
                                            : LockChoice::None;
        if (lock == LockChoice::None) {
            error = "--lock takes 1, 2 or all, not '" + value + "'";
            return false;
        }
        options.Lock = lock;
        return true;
    }
    case OptionId::Address: {
        int address = 0;
        // Two separate refusals: text that is no address at all, such as "12345" with its five
        // digits, and a well-formed address that LoadAddressAllowed turns down, such as "2000",
        // the first one past the range in the message.
        if (!ParseHexAddress(value, address)) {
            error = "--address takes up to four hexadecimal digits, not '" + value + "'";
            return false;
        }
        if (!LoadAddressAllowed(address)) {
            error = "--address " + value + " lies beyond the buffer (0000-1FFF)";
            return false;
        }
        options.Address = address;
        return true;
    }
    case OptionId::Format: {
        // The value is taken in either case, "HEX" like "hex". A format set here overrides the
        // file name's extension in FormatOf.
        std::string format = LowerCase(value);
        if (format == "hex")
            options.Format = FileFormat::Hex;
        else if (format == "bin")
            options.Format = FileFormat::Binary;
        else if (format == "srec")
            options.Format = FileFormat::SRecord;
        else {
            error = "--format takes hex, bin or srec, not '" + value + "'";
            return false;
        }
        return true;
    }
    // Reached by no row of the table as it stands: each one that takes a value has a case above. A
    // new one without a case would be accepted here and its value dropped without a message.
    default: return true;
    }
}

// Sets the switch of an option without a value. It cannot fail, and giving a flag twice changes
// nothing. Flags that contradict or need other options are caught later, when the whole line is
// known.
void ApplyFlag(OptionId id, CliOptions& options)
{
    switch (id) {
    case OptionId::Identify: options.Identify = true; break;
    case OptionId::Erase: options.Erase = true; break;
    case OptionId::BlankCheck: options.BlankCheck = true; break;
    case OptionId::NoErase: options.NoErase = true; break;
    case OptionId::NoVerify: options.NoVerify = true; break;
    case OptionId::ForceBinary: options.ForceBinary = true; break;
    case OptionId::NoEofOk: options.NoEofOk = true; break;
    case OptionId::Yes: options.Yes = true; break;
    case OptionId::Quiet: options.Quiet = true; break;
    case OptionId::ListPorts: options.ListPorts = true; break;
    case OptionId::Help: options.Help = true; break;
    case OptionId::Verbose: options.Verbose = true; break;
    case OptionId::Version: options.Version = true; break;
    case OptionId::Checksum: options.Checksum = true; break;
    case OptionId::SerialOverwrite: options.SerialOverwrite = true; break;
    case OptionId::Repeat: options.Repeat = true; break;
    case OptionId::AutoDetect:
        // Watching the socket for the next chip is a way of repeating, so Repeat comes with it, as
        // it does with --count.
        options.AutoDetect = true;
        options.Repeat = true;
        break;
    default: break;
    }
}

// Walks the arguments once from left to right and writes each option into the caller's CliOptions
// as it is met. Rules between different options wait for Validate and ValidateReport, since a
// later argument may still satisfy them. It holds references to the options and the error text and
// a view of the arguments, so all three must outlive it; ParseCliOptions uses it as a temporary
// within one statement.
class Parser {
public:
    Parser(std::span<const std::string> arguments, CliOptions& options, std::string& error)
        : arguments_(arguments), options_(options), error_(error)
    {
    }

    bool Run()
    {
        // The index is a member because NextValue moves it past an argument it has used as a
        // value; the loop then goes on with the one behind that.
        for (index_ = 0; index_ < arguments_.size(); ++index_) {
            const std::string& argument = arguments_[index_];
            // The test for "--" must come first, since such an argument also starts with "-". A
            // "-" alone has no letter and is refused here; it means standard input or output only
            // as the value of an option.
            bool ok = argument.rfind("--", 0) == 0                  ? Long(argument)
                      : (argument.size() > 1 && argument[0] == '-') ? Shorts(argument)
                                                                    : Unexpected(argument);
            if (!ok)
                return false;
        }
        return true;
    }

private:
    bool Long(const std::string& argument)
    {
        // A bare "--" is refused like a stray file name: there are no free-standing arguments that
        // it could introduce.
        if (argument == "--")
            return Unexpected(argument);
        // The first "=" divides name and value, so a value may hold more of them:
        // "--serial-db=host=db1 dbname=line" gives the value "host=db1 dbname=line".
        size_t equals = argument.find('=');
        // The length leaves out the two dashes: in "--count=5" the "=" is at 7, so 5 characters
        // from position 2 give "count".
        std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const OptionEntry* entry = FindLong(name);
        if (!entry) {
            error_ = "unknown option --" + name;
            return false;
        }
        if (!entry->TakesValue) {
            // "--quiet=no" is refused instead of being read as --quiet, which would be the
            // opposite of what was typed.
            if (equals != std::string::npos) {
                error_ = "--" + name + " takes no value";
                return false;
            }
            ApplyFlag(entry->Id, options_);
            return true;
        }
        // --verify=image is the scope of the comparison, not a file (that is
        // -v image, or --verify ./image).
        if (entry->Id == OptionId::Verify && equals != std::string::npos) {
            // A value other than these two scopes falls through and is stored as a file, so
            // "--verify=prog.hex" works like "-v prog.hex".
            std::string scope = argument.substr(equals + 1);
            if (scope == "image" || scope == "image,blank-rest") {
                options_.VerifyImageOnly = true;
                // The stricter scope stays once asked for: "--verify=image,blank-rest" followed by
                // "--verify=image" still blank-checks the rest. VerifyImageOnly is set with
                // either, so one test on it covers both.
                options_.VerifyBlankRest = options_.VerifyBlankRest || scope != "image";
                return true;
            }
        }
        if (equals != std::string::npos)
            return ApplyValue(*entry, argument.substr(equals + 1), options_, error_);
        return NextValue(*entry);
    }

    // Flags may be bundled (-eb); a value follows its letter (-wprog.hex) or
    // comes as the next argument.
    bool Shorts(const std::string& argument)
    {
        // Starts behind the dash. In "-ewprog.hex" the e is applied as a flag, then w takes all
        // the rest, "prog.hex", as its value, and the loop ends there by returning.
        for (size_t j = 1; j < argument.size(); ++j) {
            const OptionEntry* entry = FindShort(argument[j]);
            if (!entry) {
                error_ = std::string("unknown option -") + argument[j];
                return false;
            }
            if (!entry->TakesValue) {
                ApplyFlag(entry->Id, options_);
                continue;
            }
            if (j + 1 < argument.size())
                return ApplyValue(*entry, argument.substr(j + 1), options_, error_);
            // The letter was the last of its bundle, so the value is the next argument: "-ew
            // prog.hex" erases and writes. An option that takes a value can therefore only stand
            // last in a bundle.
            return NextValue(*entry);
        }
        return true;
    }

    bool NextValue(const OptionEntry& entry)
    {
        // Written as index_ + 1 so that the option at the very end of the line is caught before
        // anything behind the arguments is read.
        if (index_ + 1 >= arguments_.size()) {
            error_ = Name(entry) + " needs a value";
            return false;
        }
        // The next argument is taken whatever it looks like, even with a dash in front. That is
        // what lets "-w -" name standard input.
        return ApplyValue(entry, arguments_[++index_], options_, error_);
    }

    // Shared refusal for whatever is neither an option nor an option's value. It returns false, so
    // that Run and Long can use it directly as their result.
    bool Unexpected(const std::string& argument)
    {
        error_ = "unexpected argument '" + argument + "' (a file goes after -w, -v or -r)";
        return false;
    }

    std::span<const std::string> arguments_;
    CliOptions& options_;
    std::string& error_;
    // The argument being handled; NextValue steps it on when it uses up a value.
    size_t index_ = 0;
};

// Tells whether --address has a file to apply to. It goes by -f and the names alone and opens
// nothing: "-w prog.bin" counts, "-w prog.hex" does not, and "-w -" counts unless -f says
// otherwise.
bool HasBinaryFile(const CliOptions& options)
{
    for (const std::string* file : {&options.WriteFile, &options.VerifyFile})
        if (!file->empty() && FormatOf(*file, options.Format) == FileFormat::Binary)
            return true;
    return false;
}

// The serial numbers and the log in the database.
bool ValidateRecords(const CliOptions& options, std::string& error)
{
    // ValidateProduction calls this after its own serial checks, so a SerialDb seen here comes
    // with --serial and with a file to write.
    if (!options.SerialDb.empty() && !options.SerialFile.empty()) {
        error = "--serial-file and --serial-db are two sources of serial numbers: give one";
        return false;
    }
    if (!options.SerialName.empty() && options.SerialDb.empty()) {
        error = "--serial-name names the sequence of --serial-db";
        return false;
    }
    // The sequence is normally called after the image's file, and "-" gives SequenceName nothing
    // to work with. The run stops here, before a sequence without a name could be asked for.
    if (!options.SerialDb.empty() && options.SequenceName().empty()) {
        error = "--serial-db with -w -: standard input has no file name to name the sequence by (--serial-name NAME)";
        return false;
    }
    // With --report the line is checked by ValidateReport instead, so an HtmlFile that gets this
    // far was given without one.
    if (!options.HtmlFile.empty()) {
        error = "--html goes with --report";
        return false;
    }
    return true;
}

// --report reads a log and touches no programmer: nothing of a run goes with it.
bool ValidateReport(const CliOptions& options, std::string& error)
{
    // Repeat stands for --count and --auto-detect as well, since both set it. An option that makes
    // the program work on a chip belongs in this list when it is added, or --report would take it
    // without a word.
    bool runOption = !options.Chip.empty() || !options.Ports.empty() || options.Identify || options.Erase ||
                     options.BlankCheck || !options.WriteFile.empty() || !options.VerifyFile.empty() ||
                     !options.ReadFile.empty() || options.Lock != LockChoice::None || options.Checksum ||
                     !options.LogFile.empty() || !options.LogDb.empty() || options.Serial ||
                     !options.SerialDb.empty() || !options.SerialFile.empty() || options.Repeat ||
                     !options.TraceFile.empty();
    if (runOption) {
        error = "--report reads a production log and programs nothing: only --html FILE goes with it";
        return false;
    }
    return true;
}

// The options of a production run go with what they shape.
bool ValidateProduction(const CliOptions& options, std::string& error)
{
    if (options.VerifyImageOnly && !options.Verifies()) {
        // The message repeats the scope as it was typed: VerifyBlankRest is set only by the longer
        // form.
        error = std::string(options.VerifyBlankRest ? "--verify=image,blank-rest" : "--verify=image") +
                " shapes the verify of -w or -v FILE";
        return false;
    }
    // This comes before the checks that rely on it: from here on a set Serial means that WriteFile
    // is set as well.
    if (options.Serial && options.WriteFile.empty()) {
        error = "--serial goes with -w/--write: the number is written with the image";
        return false;
    }
    // A first number no chip can carry would fail the first chip; with
    // --serial-file the file's number wins, but this one is wrong all the same.
    if (options.Serial && !options.Layout().Holds(options.Serial->Start, error)) {
        error = "--serial: the first " + error;
        return false;
    }
    if (!options.Serial &&
        (options.SerialLayout || !options.SerialFile.empty() || options.SerialOverwrite || !options.SerialDb.empty())) {
        // Names the first of the four that was given, in this order. The last branch needs no
        // test, as the condition above leaves only --serial-overwrite. --serial-name is tied to
        // --serial-db in ValidateRecords and so needs --serial in turn.
        error = std::string(options.SerialLayout          ? "--serial-format"
                            : !options.SerialFile.empty() ? "--serial-file"
                            : !options.SerialDb.empty()   ? "--serial-db"
                                                          : "--serial-overwrite") +
                " goes with --serial";
        return false;
    }
    if (!ValidateRecords(options, error))
        return false;
    // One file cannot take the read-out of several chips.
    if (!options.ReadFile.empty() && (options.Repeat || options.Ports.size() > 1)) {
        error = "-r/--read reads one chip: it does not go with --repeat, --count, --auto-detect or several ports";
        return false;
    }
    // Concerns the plain --repeat only: "-w - --repeat" is refused, while "-w - --count 5" passes.
    // ParseCount lets no 0 through, so Count is true as a condition exactly when --count was
    // given.
    if ((options.WriteFile == "-" || options.VerifyFile == "-") && options.Repeat && !options.AutoDetect &&
        !options.Count) {
        error = "--repeat waits for Enter on standard input, which holds the image: use --auto-detect or --count";
        return false;
    }
    return true;
}

// Checks a finished line for a run on the programmer and stops at the first rule broken, so error
// holds one cause. The options are not const because a line without any operation gets Identify at
// the end.
bool Validate(CliOptions& options, std::string& error)
{
    if (options.Chip.empty()) {
        error = "no chip named: -c CHIP is needed (one of " + ChipList() + ")";
        return false;
    }
    // Both only change what -w does. When both are given without -w, the message names --no-erase.
    if ((options.NoErase || options.NoVerify) && options.WriteFile.empty()) {
        error = std::string(options.NoErase ? "--no-erase" : "--no-verify") + " goes with -w/--write";
        return false;
    }
    // Locking a chip that was not compared with its file could freeze a bad
    // program into it: once locked, it can no longer be read back.
    if (options.Lock != LockChoice::None && !options.Verifies()) {
        error = "--lock is refused unless the chip is verified in this run (-w without --no-verify, or -v FILE)";
        return false;
    }
    // Standard input holds one image, and standard output must carry nothing but
    // the image when it gets one; a binary or HEX read-out is the user's choice.
    if (options.WriteFile == "-" && options.VerifyFile == "-") {
        error = "-w - and -v - would both read standard input, which holds one image";
        return false;
    }
    // ByExtension is what Format holds when -f was not given. FormatOf would answer Binary for
    // "-", so without this stop a read-out would come as raw bytes that nobody had asked for.
    if (options.ReadFile == "-" && options.Format == FileFormat::ByExtension) {
        error = "-r - needs -f hex, -f bin or -f srec: standard output has no extension to tell the format";
        return false;
    }
    if (options.Address && !HasBinaryFile(options)) {
        error = "--address applies to a binary file given with -w or -v";
        return false;
    }
    if (!ValidateProduction(options, error))
        return false;
    // --repeat or --serial-format are not operations: "-c AT89C51 --repeat" does nothing to a chip
    // by itself, so it identifies each one. A new operation must be added here, or a line with it
    // alone would identify the chip as well.
    bool anyOperation = options.Identify || options.Erase || options.BlankCheck || !options.WriteFile.empty() ||
                        !options.VerifyFile.empty() || !options.ReadFile.empty() || options.Lock != LockChoice::None ||
                        options.Checksum;
    if (!anyOperation)
        options.Identify = true;
    return true;
}

} // namespace

// Parses first, then applies the set of rules that fits the line. The arguments must not include
// the program's own name, which Run would refuse as a stray argument. On false, error holds the
// cause and options may be filled in part, so they are not to be used.
bool ParseCliOptions(std::span<const std::string> arguments, CliOptions& options, std::string& error)
{
    // A fresh start is needed because SetOnce and AddPorts judge by what is already stored: values
    // from an earlier call would be reported as options given twice.
    options = CliOptions{};
    error.clear();
    if (!Parser(arguments, options, error).Run())
        return false;
    // These need no chip, so they leave before Validate would ask for one. The whole line has been
    // parsed by then: "--help" works together with an incomplete line, but not with an unknown
    // option.
    if (options.Help || options.Version || options.ListPorts)
        return true;
    // Must come before Validate, which demands the -c that ValidateReport forbids.
    if (!options.ReportSource.empty())
        return ValidateReport(options, error);
    return Validate(options, error);
}

// The sequence in the database that the numbers come from: --serial-name when given, else the
// image's file name. The result is empty for standard input, which ValidateRecords turns into a
// refusal.
std::string CliOptions::SequenceName() const
{
    if (!SerialName.empty())
        return SerialName;
    if (WriteFile == "-")
        return {};
    size_t slash = WriteFile.find_last_of('/');
    // Only the directory goes, the extension stays: "images/prog.hex" and "prog.hex" share the
    // sequence "prog.hex", while "prog.bin" has one of its own.
    return slash == std::string::npos ? WriteFile : WriteFile.substr(slash + 1);
}

bool IsConnectionString(const std::string& source)
{
    // "host=db1 dbname=line": a key before the first '='; a file's path with
    // an '=' in it is one with a '/' before it (./a=b.jsonl).
    size_t equals = source.find('=');
    // When there is no "/", find gives npos, which is larger than any position, so "host=db1"
    // counts as a connection. In "host=/tmp" the "/" is at 5, behind the "=" at 4, and it counts
    // too; in "./a=b.jsonl" it is at 1, before the "=" at 3, and that is a file. Without a "="
    // only the two URI forms count.
    return source.rfind("postgresql://", 0) == 0 || source.rfind("postgres://", 0) == 0 ||
           (equals != std::string::npos && source.find('/') > equals);
}

// The format chosen with -f, or else the one the extension stands for; it never returns
// ByExtension, so callers need not handle that value. The file is not opened, and its content
// plays no part here.
FileFormat FormatOf(const std::string& fileName, FileFormat chosen)
{
    if (chosen != FileFormat::ByExtension)
        return chosen;
    size_t slash = fileName.find_last_of('/');
    size_t dot = fileName.find_last_of('.');
    // A dot before the last slash belongs to a directory: in "out.hex/prog" or "./prog" the file
    // itself has no extension, and it counts as binary.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return FileFormat::Binary;
    // The extension is cut with its dot and lowered, so "PROG.HEX" gives ".hex", and the names
    // compared below need their dot.
    std::string extension = LowerCase(fileName.substr(dot));
    if (extension == ".hex" || extension == ".ihx" || extension == ".ihex")
        return FileFormat::Hex;
    for (const char* srec : {".s19", ".s28", ".s37", ".srec", ".mot"})
        if (extension == srec)
            return FileFormat::SRecord;
    return FileFormat::Binary;
}

// The returned text is a constant that lasts as long as the program; the caller must not free it.
const char* CliUsageText()
{
    return UsageText;
}
