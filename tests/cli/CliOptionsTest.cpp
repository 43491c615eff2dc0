// The command line of vel52-cli: what is accepted, what is refused before the
// programmer is touched, and the help text naming exactly the options there are.
#include "cli/CliOptions.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// Feeds argument vectors to the command-line parser and checks either the option fields it fills
// or the reason it refuses them. Accepted lines go through MustParse, which expects success and
// hands back the filled options; refused ones call Parse directly, so that the test can look at
// the error text. The vectors start after the program's name. The last test works the other way
// round: it collects the long options from the help text, compares them with a list kept here and
// gives each to the parser, so a new option has to appear in help, parser and list together.
bool Parse(const std::vector<std::string>& arguments, CliOptions& options, std::string& error)
{
    return ParseCliOptions(arguments, options, error);
}

CliOptions MustParse(const std::vector<std::string>& arguments)
{
    // EXPECT_TRUE does not end the test, so after a refusal the caller still gets these options as
    // the parser left them and its own field checks run as well. ASSERT_TRUE would not compile
    // here, as it needs a function returning void.
    CliOptions options;
    std::string error;
    EXPECT_TRUE(Parse(arguments, options, error)) << error;
    return options;
}

} // namespace

TEST(CliOptions, ShortLongBundledAndAttachedFormsMeanTheSame)
{
    // The rows cover a value as its own argument, after '=', and attached to its letter, and flags
    // bundled in two orders, -ebq and -qbe. The third row gives the chip in lower case and must
    // still come back as AT89C2051.
    const std::vector<std::vector<std::string>> forms = {
        {"-c", "AT89C2051", "-P", "/dev/ttyUSB0", "-e", "-b", "-w", "prog.hex", "-q"},
        {"--chip", "AT89C2051", "--port", "/dev/ttyUSB0", "--erase", "--blank-check", "--write", "prog.hex", "--quiet"},
        {"--chip=at89c2051", "--port=/dev/ttyUSB0", "-ebq", "-wprog.hex"},
        {"-cAT89C2051", "-P/dev/ttyUSB0", "-qbe", "--write=prog.hex"},
    };
    for (const auto& form : forms) {
        CliOptions options = MustParse(form);
        EXPECT_EQ(options.Chip, "AT89C2051");
        EXPECT_EQ(options.Port, "/dev/ttyUSB0");
        EXPECT_TRUE(options.Erase && options.BlankCheck && options.Quiet);
        EXPECT_EQ(options.WriteFile, "prog.hex");
        // Identify is what an empty request falls back to, so a line with operations must leave it
        // off.
        EXPECT_FALSE(options.Identify);
        EXPECT_TRUE(options.Verifies()) << "a write verifies unless told not to";
    }
}

TEST(CliOptions, NoOperationMeansIdentify)
{
    EXPECT_TRUE(MustParse({"-c", "AT89C51"}).Identify);
    EXPECT_FALSE(MustParse({"-c", "AT89C51", "-r", "out.bin"}).Identify);
}

TEST(CliOptions, ValuesOfLockAddressAndFormat)
{
    struct Case {
        std::vector<std::string> arguments;
        LockChoice lock;
        // The optional keeps "no address given" apart from address 0, which the last row passes.
        std::optional<int> address;
        FileFormat format;
    };
    // Addresses are hexadecimal with or without a mark: 1ff0, 0x0100 and 800h, the last being 8 *
    // 256 = 2048. The lock rows each carry -v or -w because a lock without verification is
    // refused. In the last row --format bin overrules the .hex name, which is what lets -a
    // through; the refusal table has the same kind of file without it.
    const Case cases[] = {
        {{"-l", "1", "-v", "a.bin"}, LockChoice::Bit1, std::nullopt, FileFormat::ByExtension},
        {{"--lock", "2", "-w", "a.bin"}, LockChoice::Bits12, std::nullopt, FileFormat::ByExtension},
        {{"-lALL", "-w", "a.bin", "-a", "1ff0"}, LockChoice::All, 0x1FF0, FileFormat::ByExtension},
        {{"-v", "a.bin", "-a", "0x0100"}, LockChoice::None, 0x0100, FileFormat::ByExtension},
        {{"-v", "a.bin", "--address=800h"}, LockChoice::None, 0x0800, FileFormat::ByExtension},
        {{"-v", "a.dat", "-f", "HEX"}, LockChoice::None, std::nullopt, FileFormat::Hex},
        {{"-v", "a.hex", "--format", "bin", "-a", "0"}, LockChoice::None, 0, FileFormat::Binary},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"-c", "AT89C52"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        CliOptions options = MustParse(arguments);
        // Elements 0 and 1 are the chip put in front, so element 2 is the row's own first
        // argument.
        EXPECT_EQ(options.Lock, c.lock) << arguments[2];
        EXPECT_EQ(options.Address, c.address) << arguments[2];
        EXPECT_EQ(options.Format, c.format) << arguments[2];
    }
}

TEST(CliOptions, UsageErrorsAreRefusedWithTheirReason)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* reason; // a part of the message
    };
    const Case cases[] = {
        {{"-i"}, "no chip named"},
        {{"-c", "AT89C55"}, "unknown chip 'AT89C55'"},
        {{"-c"}, "needs a value"},
        {{"-c", "AT89C51", "-x"}, "unknown option -x"},
        {{"-c", "AT89C51", "--frobnicate"}, "unknown option --frobnicate"},
        {{"-c", "AT89C51", "--erase=yes"}, "takes no value"},
        {{"-c", "AT89C51", "prog.hex"}, "unexpected argument 'prog.hex'"},
        {{"-c", "AT89C51", "-w", "a.hex", "-w", "b.hex"}, "given twice"},
        {{"-c", "AT89C51", "-c", "AT89C52"}, "given twice"},
        {{"-c", "AT89C51", "-l", "3", "-w", "a.hex"}, "--lock takes 1, 2 or all"},
        {{"-c", "AT89C51", "-l", "all"}, "unless the chip is verified"},
        {{"-c", "AT89C51", "-l", "1", "-w", "a.hex", "--no-verify"}, "unless the chip is verified"},
        {{"-c", "AT89C51", "-l", "1", "-r", "a.hex"}, "unless the chip is verified"},
        {{"-c", "AT89C51", "--no-erase"}, "goes with -w"},
        {{"-c", "AT89C51", "-v", "a.bin", "-a", "2000"}, "beyond the buffer"},
        {{"-c", "AT89C51", "-v", "a.bin", "-a", "12345"}, "up to four hexadecimal digits"},
        {{"-c", "AT89C51", "-v", "a.bin", "-a", "xyz"}, "up to four hexadecimal digits"},
        {{"-c", "AT89C51", "-v", "a.hex", "-a", "100"}, "applies to a binary file"},
        {{"-c", "AT89C51", "-f", "s19", "-r", "a"}, "--format takes hex, bin or srec"},
        {{"-c", "AT89C51", "-P", "COM3"}, "-P COM3: the ports are COM1, COM2 or a device"},
        {{"-c", "AT89C51", "-P", "sim,com12"}, "-P com12: the ports are COM1, COM2 or a device"},
        {{"-c", "AT89C51", "--verify=image", "-r", "a"}, "--verify=image shapes the verify"},
        {{"-c", "AT89C51", "--verify=image,blank-rest", "-w", "a", "--no-verify"}, "--verify=image,blank-rest shapes"},
        {{"-c", "AT89C51", "-w", "a", "--serial", "100:65535", "--serial-format", "le16"},
         "65535 would be written FFFFh in le16, as a chip never numbered reads"},
        {{"-c", "AT89C51", "-w", "a", "--serial", "100:4294967295"}, "would be written FFFFFFFFh in le32"},
        {{"-c", "AT89C51", "-w", "a", "--serial", "100:100000000", "--serial-format", "bcd8"}, "does not fit bcd8"},
    };
    for (const Case& c : cases) {
        CliOptions options;
        std::string error;
        EXPECT_FALSE(Parse(c.arguments, options, error)) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << "got: " << error;
    }
}

// The database switches: what goes with what, and a password refused without
// being repeated.
TEST(CliOptions, DatabaseAndReportSwitchesGoWithWhatTheyShape)
{
    const std::vector<std::string> write{"-c", "AT89C52", "-w", "dir/board.hex", "--serial", "100:1"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> arguments = write;
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    };
    struct Case {
        std::vector<std::string> arguments;
        const char* reason;
    };
    const Case refused[] = {
        {with({"--serial-db", "dbname=line password=Tulip-Secret-42"}),
         "--serial-db: the connection string holds a password"},
        {with({"--log-db", "postgresql://bench:Tulip-Secret-42@db1/line"}),
         "--log-db: the connection string holds a password"},
        {{"--report", "host=db1 password=Tulip-Secret-42"}, "--report: the connection string holds a password"},
        {with({"--serial-db", "dbname=a", "--serial-file", "s.txt"}), "two sources of serial numbers"},
        {with({"--serial-name", "lamp"}), "--serial-name names the sequence of --serial-db"},
        {{"-c", "AT89C52", "-w", "a.hex", "--serial-db", "dbname=a"}, "--serial-db goes with --serial"},
        {{"-c", "AT89C52", "-w", "-", "-f", "hex", "--serial", "100:1", "--serial-db", "dbname=a"},
         "(--serial-name NAME)"},
        {with({"--log-db", "dbname=a", "--log-db", "dbname=b"}), "--log-db is given twice"},
        {with({"--html", "report.html"}), "--html goes with --report"},
        {{"--report", "log.jsonl", "-c", "AT89C52"}, "only --html FILE goes with it"},
        {{"--report", "log.jsonl", "--log-db", "dbname=a"}, "only --html FILE goes with it"},
    };
    for (const Case& c : refused) {
        CliOptions options;
        std::string error;
        EXPECT_FALSE(Parse(c.arguments, options, error)) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << "got: " << error;
        EXPECT_EQ(error.find("Tulip-Secret-42"), std::string::npos) << error;
    }
    EXPECT_EQ(MustParse(with({"--serial-db", "dbname=a"})).SequenceName(), "board.hex");
    EXPECT_EQ(MustParse(with({"--serial-db", "dbname=a", "--serial-name", "lamp-2"})).SequenceName(), "lamp-2");
    CliOptions both = MustParse(with({"--serial-db", "dbname=a", "--log-db", "dbname=b", "--log", "l.jsonl"}));
    EXPECT_EQ(both.LogDb, "dbname=b");
    EXPECT_EQ(both.LogFile, "l.jsonl");
    CliOptions report = MustParse({"--report", "log.jsonl", "--html", "r.html"});
    EXPECT_EQ(report.ReportSource, "log.jsonl");
    EXPECT_EQ(report.HtmlFile, "r.html");
}

TEST(CliOptions, AReportSourceIsADatabaseByItsForm)
{
    for (const char* database :
         {"postgresql://db1/line", "postgres://bench@db1/line", "dbname=line", "host=/run/x dbname=l"})
        EXPECT_TRUE(IsConnectionString(database)) << database;
    for (const char* file : {"log.jsonl", "./a=b.jsonl", "/var/log/x=y", "-"})
        EXPECT_FALSE(IsConnectionString(file)) << file;
}

// --verify=image names the scope of the comparison, alone or with blank-rest;
// anything else is a file to verify against, as with any value option.
TEST(CliOptions, VerifyScopesAreNoFiles)
{
    struct Case {
        std::vector<std::string> arguments;
        bool imageOnly, blankRest;
        const char* verifyFile;
    } cases[] = {
        {{"-w", "a.hex"}, false, false, ""},
        {{"-w", "a.hex", "--verify=image"}, true, false, ""},
        {{"-w", "a.hex", "--verify=image,blank-rest"}, true, true, ""},
        {{"--verify=image,blank-rest", "-v", "a.hex"}, true, true, "a.hex"},
        {{"--verify", "image,blank-rest"}, false, false, "image,blank-rest"},
        {{"--verify=image,blank"}, false, false, "image,blank"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"-c", "AT89C52"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        CliOptions options = MustParse(arguments);
        EXPECT_EQ(options.VerifyImageOnly, c.imageOnly) << arguments[2];
        EXPECT_EQ(options.VerifyBlankRest, c.blankRest) << arguments[2];
        EXPECT_EQ(options.VerifyFile, c.verifyFile) << arguments[2];
    }
}

TEST(CliOptions, HelpAndListPortsNeedNoChip)
{
    // None of these lines has -c, whereas -i without a chip is refused in the table above.
    EXPECT_TRUE(MustParse({"--help"}).Help);
    EXPECT_TRUE(MustParse({"-h"}).Help);
    EXPECT_TRUE(MustParse({"--list-ports"}).ListPorts);
    EXPECT_TRUE(MustParse({"--version"}).Version);
}

TEST(CliOptions, TraceTakesAFileAndVerboseNone)
{
    CliOptions options = MustParse({"-c", "AT89C51", "--trace", "line.trace", "--verbose"});
    EXPECT_EQ(options.TraceFile, "line.trace");
    EXPECT_TRUE(options.Verbose);
    EXPECT_EQ(MustParse({"-c", "AT89C51", "--trace=t.log"}).TraceFile, "t.log");
    // One pair serves all three refusals because just the return value is checked: a missing
    // value, a repeated option and a value given to a plain flag.
    CliOptions refused;
    std::string error;
    EXPECT_FALSE(Parse({"-c", "AT89C51", "--trace"}, refused, error));
    EXPECT_FALSE(Parse({"-c", "AT89C51", "--trace", "a", "--trace", "b"}, refused, error));
    EXPECT_FALSE(Parse({"-c", "AT89C51", "--verbose=yes"}, refused, error));
}

TEST(CliOptions, FormatByExtensionIgnoresCaseAndDirectories)
{
    struct Case {
        const char* name;
        FileFormat format;
    };
    const Case cases[] = {
        {"prog.hex", FileFormat::Hex},       {"PROG.HEX", FileFormat::Hex},         {"build/main.ihx", FileFormat::Hex},
        {"a.IHex", FileFormat::Hex},         {"prog.bin", FileFormat::Binary},      {"prog", FileFormat::Binary},
        {"out.hex.bak", FileFormat::Binary}, {"dir.hex/image", FileFormat::Binary},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatOf(c.name, FileFormat::ByExtension), c.format) << c.name;
    EXPECT_EQ(FormatOf("prog.hex", FileFormat::Binary), FileFormat::Binary);
    EXPECT_EQ(FormatOf("prog.bin", FileFormat::Hex), FileFormat::Hex);
}

// Every option the help names is one the parser knows, and every option the
// parser knows is in the help.
TEST(CliOptions, HelpNamesExactlyTheOptionsThereAre)
{
    std::string help = CliUsageText();
    std::set<std::string> named; // every "--word" of the help
    for (size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at + 2)) {
        size_t end = at + 2;
        while (end < help.size() && (std::islower(static_cast<unsigned char>(help[end])) || help[end] == '-'))
            ++end;
        while (end > at + 2 && help[end - 1] == '-')
            --end;
        if (end > at + 2)
            named.insert(help.substr(at, end - at));
        at = end - 2;
    }
    const std::set<std::string> known = {"--chip",        "--port",          "--identify",    "--erase",
                                         "--blank-check", "--write",         "--verify",      "--read",
                                         "--lock",        "--no-erase",      "--no-verify",   "--address",
                                         "--format",      "--yes",           "--quiet",       "--list-ports",
                                         "--help",        "--trace",         "--verbose",     "--version",
                                         "--checksum",    "--repeat",        "--count",       "--auto-detect",
                                         "--serial",      "--serial-format", "--serial-file", "--serial-overwrite",
                                         "--log",         "--force-binary",  "--no-eof-ok",   "--serial-db",
                                         "--serial-name", "--log-db",        "--report",      "--html"};
    EXPECT_EQ(named, known);
    for (const std::string& option : named) {
        CliOptions options;
        std::string error;
        Parse({option}, options, error);
        EXPECT_EQ(error.find("unknown option"), std::string::npos) << option;
    }
    for (const char* shortForm : {"-c, --chip", "-P, --port", "-i, --identify", "-e, --erase", "-b, --blank-check",
                                  "-w, --write", "-v, --verify", "-r, --read", "-l, --lock", "-a, --address",
                                  "-f, --format", "-y, --yes", "-q, --quiet", "-h, --help"})
        EXPECT_NE(help.find(shortForm), std::string::npos) << shortForm;
}

} // namespace VEL52_UNIT
} // namespace
