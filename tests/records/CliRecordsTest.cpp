// vel52-cli with its serial numbers and chip log in the database, end to end
// against vel52-sim and a PostgreSQL server of the test's own: benches sharing
// one sequence, a run killed between reservation and programming, the server
// stopped and started mid-run, a database unreachable or of a newer schema at
// the start, a failed insert, a password that never shows, and the report of
// the same chips from the file and from the database.
#include "tests/cli/CliFixture.h"
#include "tests/records/PostgresServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <set>
#include <thread>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

using recordtest::PostgresServer;

// Runs the command-line program against a simulated programmer and a private PostgreSQL server,
// then checks its exit status, its output and the rows it left. SetUp makes a database for the
// test and keeps its connection string, which the tests pass to the program's options, reading the
// tables back through Sql. Tests that disturb a running process poll the database or its error
// output until it reaches the wanted point, and only then kill it, interrupt it or stop the
// server. A derived fixture adds a role that must log in with a password.
class CliRecords : public CliTest {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from here, but TearDown still runs: server is then null, which reset
        // accepts, and CliTest::TearDown runs without its SetUp.
        if (!PostgresServer::Installed())
            GTEST_SKIP() << "PostgreSQL 15 is not installed (" << recordtest::PostgresBin
                         << "): scripts/deps.sh installs it";
        CliTest::SetUp();
        // The settings are handed over here, so a derived fixture has to change them before it
        // calls this SetUp.
        server = std::make_unique<PostgresServer>(settings);
        ASSERT_TRUE(server->Running()) << server->Error();
        database = server->NewDatabase();
        conninfo = server->ConnInfo(database);
        WriteFile("board.bin", Pattern(3000));
    }
    void TearDown() override
    {
        server.reset();
        CliTest::TearDown();
    }

    // Puts the options common to the runs first and appends the test's own, so a test can repeat
    // an option: a second -P sim adds a second port.
    std::vector<std::string> Programming(std::vector<std::string> more)
    {
        std::vector<std::string> arguments{"-c", "AT89C52", "-P", "sim", "-q", "-w", "board.bin", "--serial", "1F00:1"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }

    // Answers come back as text, with columns joined by a bar and booleans as t or f, which is the
    // form the expectations compare with.
    std::string Sql(const std::string& sql) { return server->Sql(database, sql); }

    // Polls until the query gives `want` (a bounded wait for what another
    // process does); false when it never did.
    bool AwaitSql(const std::string& sql, const std::function<bool(const std::string&)>& want)
    {
        // 600 rounds with 50 ms between them allow about 30 seconds, plus the time the queries
        // take. The first rounds may come before the program has made its tables, so want has to
        // reject whatever Sql gives then.
        for (int i = 0; i < 600; ++i) {
            if (want(Sql(sql)))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // A multiset keeps a number that was recorded twice, so comparing it with the expected numbers
    // shows duplicates as well as gaps. Rows without a serial are left out in the query, since
    // stoull throws on an empty line.
    std::multiset<uint64_t> RowSerials()
    {
        std::multiset<uint64_t> serials;
        std::istringstream rows(Sql("SELECT serial FROM vel52_chips WHERE serial IS NOT NULL"));
        for (std::string row; std::getline(rows, row);)
            serials.insert(std::stoull(row));
        return serials;
    }

    PostgresServer::Settings settings;
    std::unique_ptr<PostgresServer> server;
    std::string database;
    std::string conninfo;
};

TEST_F(CliRecords, TwoBenchesOfTwoPortsShareOneSequenceAndOneRecord)
{
    std::vector<pid_t> benches;
    for (const char* log : {"bench1.jsonl", "bench2.jsonl"}) {
        // The count holds for each port: two benches with two ports and 4 chips each make the 16
        // serials expected below.
        std::vector<std::string> arguments =
            Programming({"-P", "sim", "--count", "4", "--serial-db", conninfo, "--log-db", conninfo, "--log", log});
        pid_t pid = Start(arguments, -1, ::open("/dev/null", O_WRONLY | O_CLOEXEC));
        ASSERT_GT(pid, 0);
        // Waiting starts only after both benches are launched; a Wait inside this loop would run
        // them one after the other and they would never compete for a number.
        benches.push_back(pid);
    }
    for (pid_t pid : benches)
        EXPECT_EQ(Wait(pid), 0) << ReadFile(Path(".err"));
    std::multiset<uint64_t> serials = RowSerials();
    std::multiset<uint64_t> expected;
    for (uint64_t n = 1; n <= 16; ++n)
        expected.insert(n);
    EXPECT_EQ(serials, expected);
    EXPECT_EQ(Sql("SELECT count(DISTINCT run_id), count(DISTINCT port), min(host) <> '' FROM vel52_chips"), "2|2|t");
    // The sequence carries the name of the image file, and next_number is the first number not yet
    // given: 16 are spent, so it stands at 17.
    EXPECT_EQ(Sql("SELECT name, next_number FROM vel52_serial_sequences"), "board.bin|17");

    // The report of the database tells what the two files together tell.
    WriteFile("both.jsonl", ReadFile(Path("bench1.jsonl")) + ReadFile(Path("bench2.jsonl")));
    CliRun fromFile = Run({"--report", "both.jsonl"});
    CliRun fromDatabase = Run({"--report", conninfo});
    ASSERT_EQ(fromFile.Status, 0) << fromFile.Err;
    ASSERT_EQ(fromDatabase.Status, 0) << fromDatabase.Err;
    // The same tallies; the database's ports are named with their host.
    auto tallies = [](const std::string& text) {
        // Takes the first line from its first colon on, which drops the name of the source, as
        // that differs between file and database. A report without a colon would make substr
        // throw.
        std::string kept = text.substr(text.find(": "), text.find('\n') - text.find(": "));
        // Of the tables only the lines for all ports are added, because the lines of single ports
        // carry the host in one report and not in the other.
        for (size_t at = text.find("  all ports"); at != std::string::npos; at = text.find("  all ports", at + 1))
            kept += text.substr(at, text.find('\n', at) - at);
        return kept;
    };
    EXPECT_EQ(tallies(fromFile.Out), tallies(fromDatabase.Out));
    EXPECT_NE(fromDatabase.Out.find(":sim#2 "), std::string::npos) << fromDatabase.Out;
    EXPECT_NE(fromFile.Out.find("16 chips, 16 passed, 0 failed, yield 100.0%"), std::string::npos) << fromFile.Out;
    EXPECT_NE(fromFile.Out.find("  all ports         16      16       0  100.0%"), std::string::npos) << fromFile.Out;
    EXPECT_NE(fromFile.Out.find("1-16"), std::string::npos) << fromFile.Out;
}

TEST_F(CliRecords, ANumberReservedBeforeTheRunWasKilledStaysSpent)
{
    // Twenty seconds of erasing hold the process between the reservation and the programming, long
    // enough for the poll to see the number taken and the kill to land.
    simArgs = "--erase-ms 20000"; // the chip is erased after its number is reserved
    pid_t pid = Start(Programming({"--serial-db", conninfo, "--log-db", conninfo}));
    ASSERT_GT(pid, 0);
    bool reserved =
        AwaitSql("SELECT next_number FROM vel52_serial_sequences", [](const std::string& next) { return next == "2"; });
    ::kill(pid, SIGKILL);
    // The process is killed and reaped before the assertion, which would otherwise leave the test
    // with the child still running.
    Wait(pid);
    ASSERT_TRUE(reserved) << ReadFile(Path(".err"));
    simArgs.clear();
    CliRun again = Run(Programming({"--serial-db", conninfo, "--log-db", conninfo}));
    ASSERT_EQ(again.Status, 0) << again.Err;
    // The single row belongs to the second run: the killed one recorded nothing, and its number 1
    // is skipped, not given again.
    EXPECT_EQ(Sql("SELECT serial FROM vel52_chips"), "2");
}

TEST_F(CliRecords, TheServerStoppedAndStartedMidRunFailsTheChipsThatNeededItAndTheRunGoesOn)
{
    // Slows each chip down so that some of the 8 are still to come when the server stops after the
    // second row.
    simArgs = "--erase-ms 400";
    pid_t pid = Start(Programming({"--count", "8", "--serial-db", conninfo, "--log-db", conninfo}));
    ASSERT_GT(pid, 0);
    bool started =
        AwaitSql("SELECT count(*) >= 2 FROM vel52_chips", [](const std::string& rows) { return rows == "t"; });
    // The result of the poll is not asserted yet: a return here would leave the process running.
    // The server is started again and the process waited for first, and the checks follow.
    server->Stop();
    bool waiting = false;
    for (int i = 0; i < 600 && !waiting; ++i) {
        waiting = ReadFile(Path(".err")).find("trying again in") != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(server->Start()) << server->Error();
    std::optional<int> status = WaitAtMost(pid, std::chrono::seconds(90));
    ASSERT_TRUE(started && waiting) << ReadFile(Path(".err"));
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 2);
    const std::string err = ReadFile(Path(".err"));
    EXPECT_NE(err.find("the database is back; going on"), std::string::npos) << err;
    // Every chip: passed with its row, or failed with the reason on standard
    // error (a reserved number it could not record comes with its record).
    std::multiset<uint64_t> rows = RowSerials();
    // Group 1 is the chip, group 2 the result and group 4 the serial. The serial part is optional
    // because a chip can fail before it has a number.
    std::regex result(R"(Chip (\d+): (passed|FAILED \(file error, exit code 2\))(, serial (\d+))?)");
    int chips = 0, failed = 0;
    for (std::sregex_iterator it(err.begin(), err.end(), result), end; it != end; ++it) {
        ++chips;
        bool passed = (*it)[2] == "passed";
        failed += passed ? 0 : 1;
        if (passed) {
            EXPECT_EQ(rows.count(std::stoull((*it)[4])), 1u) << it->str();
        } else if ((*it)[4].matched && rows.count(std::stoull((*it)[4])) == 0) {
            // A failed chip whose number is in the table needs no more proof. Only when the row is
            // absent must its record, with that serial, be on standard error, so that no reserved
            // number vanishes without a trace.
            EXPECT_NE(err.find("\"serial\":" + (*it)[4].str() + ","), std::string::npos) << it->str() << "\n" << err;
        }
    }
    EXPECT_EQ(chips, 8) << err;
    EXPECT_GE(failed, 1);
    EXPECT_GE(Sql("SELECT count(*) FROM vel52_chips WHERE done_at > (SELECT min(done_at) FROM vel52_chips) "
                  "AND id > 2"),
              "1"); // rows after the restart
    // The set drops repeats, so equal sizes mean that no serial was recorded twice across the
    // restart.
    EXPECT_EQ(rows.size(), std::set<uint64_t>(rows.begin(), rows.end()).size());
}

TEST_F(CliRecords, CtrlCEndsTheWaitForADatabaseThatWentAway)
{
    simArgs = "--erase-ms 200";
    // A thousand chips at 200 ms of erasing take over three minutes, so the run cannot reach its
    // own end within the 60 seconds allowed below.
    pid_t pid = Start(Programming({"--count", "1000", "--serial-db", conninfo}));
    ASSERT_GT(pid, 0);
    bool started = AwaitSql("SELECT next_number >= 3 FROM vel52_serial_sequences",
                            [](const std::string& next) { return next == "t"; });
    server->Stop();
    bool waiting = false;
    for (int i = 0; i < 600 && !waiting; ++i) {
        waiting = ReadFile(Path(".err")).find("trying again in 2 s") != std::string::npos; // the second pause
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGINT);
    // Without the stop the run would wait for the database for ever.
    std::optional<int> status = WaitAtMost(pid, std::chrono::seconds(60));
    ASSERT_TRUE(started && waiting) << ReadFile(Path(".err"));
    ASSERT_TRUE(status);
    // As a stop between chips does: the loop ends with its summary and the
    // code of the first failure, the chip the database failed.
    const std::string err = ReadFile(Path(".err"));
    EXPECT_EQ(*status, 2) << err;
    // The number of passed chips is left open, since it depends on when the server stopped; the
    // number of failed ones is exactly one.
    EXPECT_NE(err.find(" passed, 1 failed (file error 1)"), std::string::npos) << err;
}

TEST_F(CliRecords, ADatabaseUnreachableOrOfANewerSchemaRefusesTheRunBeforeAnyChip)
{
    // The table is made by hand before the program first sees this database, so its check meets
    // version 7 and not an empty schema.
    Sql("CREATE TABLE vel52_schema (version integer NOT NULL); INSERT INTO vel52_schema VALUES (7)");
    struct Case {
        std::vector<std::string> Options;
        std::string Says;
    };
    // A host that is a path makes libpq look for a socket in that directory. The test's own
    // directory has none, so the connection fails at once and without a network.
    const std::string nowhere = "host=" + dir + " dbname=line";
    const Case cases[] = {
        {{"--serial-db", nowhere},
         "--serial-db: database dbname=line host=" + dir + ": connection to server on socket"},
        {{"--log-db", nowhere}, "--log-db: database dbname=line host=" + dir},
        {{"--serial-db", conninfo}, "its tables are of schema version 7, newer than this vel52-cli knows (1)"},
        {{"--log-db", conninfo, "--serial-file", "serial.txt"}, "schema version 7"},
    };
    for (const Case& c : cases) {
        CliRun run = Run(Programming(c.Options));
        EXPECT_EQ(run.Status, 2) << run.Err;
        EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
        EXPECT_NE(run.Err.find("no chip was programmed"), std::string::npos) << run.Err;
        EXPECT_TRUE(Log().empty()) << "the programmer was asked something";
        // Only the last case names this file: a refused log database must stop the run before the
        // serial file is created too.
        EXPECT_FALSE(Exists("serial.txt"));
    }
    EXPECT_EQ(Sql("SELECT version FROM vel52_schema"), "7");
}

// Adds the role bench, which logs in with a password, and a check that neither the right nor the
// wrong password turns up in a run's output.
class CliRecordsWithPassword : public CliRecords {
protected:
    void SetUp() override
    {
        // Has to come before the base SetUp, which builds the server from these settings.
        settings.PasswordRole = true;
        CliRecords::SetUp();
        // A skip or a failed assertion in the base SetUp returns only from that function, so it is
        // asked for here; going on could use a null server.
        if (IsSkipped() || HasFatalFailure())
            return;
        // From PostgreSQL 15 on an ordinary role may not create tables in the public schema by
        // default, and the program makes its tables as bench.
        Sql("CREATE ROLE bench LOGIN PASSWORD '" + Secret + "'; GRANT ALL ON SCHEMA public TO bench");
        // This string holds no password: the tests append one to see it refused, or supply it
        // through PGPASSWORD.
        benchConninfo = server->ConnInfo(database, "bench");
    }

    void ExpectNoSecret(const CliRun& run, const std::string& what)
    {
        for (const std::string& secret : {Secret, Wrong}) {
            EXPECT_EQ(run.Out.find(secret), std::string::npos) << what << ":\n" << run.Out;
            EXPECT_EQ(run.Err.find(secret), std::string::npos) << what << ":\n" << run.Err;
        }
    }

    const std::string Secret = "Tulip-Secret-42";
    const std::string Wrong = "Wrong-Secret-99";
    std::string benchConninfo;
};

TEST_F(CliRecordsWithPassword, APasswordNeverAppearsInAnyOutput)
{
    // The socket directory goes into the query part, because its slashes would end the host part
    // of the URI.
    const std::string uri = "postgresql://bench:" + Secret + "@/" + database + "?host=" + server->SocketDirectory();
    for (const std::string& given : {benchConninfo + " password=" + Secret, uri}) {
        for (const char* option : {"--serial-db", "--log-db"}) {
            CliRun run = Run(Programming({option, given}));
            // The password given is the right one, yet the run is refused with status 1, not the 2
            // of a database that fails: the option itself is rejected.
            EXPECT_EQ(run.Status, 1) << run.Err;
            EXPECT_NE(run.Err.find("holds a password"), std::string::npos) << run.Err;
            ExpectNoSecret(run, option);
        }
        CliRun report = Run({"--report", given});
        EXPECT_EQ(report.Status, 1);
        ExpectNoSecret(report, "--report");
    }
    env["PGPASSWORD"] = Wrong;
    CliRun refused = Run(Programming({"--serial-db", benchConninfo}));
    EXPECT_EQ(refused.Status, 2) << refused.Err;
    EXPECT_NE(refused.Err.find("password authentication failed"), std::string::npos) << refused.Err;
    ExpectNoSecret(refused, "a wrong password");

    env["PGPASSWORD"] = Secret;
    // The log, the trace and the verbose output are all switched on, to cover as many places as
    // possible where the password could show.
    CliRun run = Run(Programming({"--serial-db", benchConninfo, "--log-db", benchConninfo, "--log", "log.jsonl",
                                  "--trace", "trace.txt", "--verbose", "--count", "2"}));
    EXPECT_EQ(run.Status, 0) << run.Err;
    ExpectNoSecret(run, "a run");
    for (const char* file : {"log.jsonl", "trace.txt"})
        EXPECT_EQ(ReadFile(Path(file)).find(Secret), std::string::npos) << file;
    EXPECT_EQ(Sql("SELECT count(*) FROM vel52_chips WHERE record::text LIKE '%" + Secret + "%'"), "0");
    // Two rows show that the search above had records to look through and did not give 0 on an
    // empty table.
    EXPECT_EQ(Sql("SELECT count(*) FROM vel52_chips"), "2");
}

TEST_F(CliRecordsWithPassword, AnInsertTheDatabaseRefusesFailsTheChipAndKeepsItsRecordOnStandardError)
{
    env["PGPASSWORD"] = Secret;
    ASSERT_EQ(Run(Programming({"--log-db", conninfo})).Status, 0); // the tables, made by their owner
    // With SELECT alone bench can read the schema version, so the run gets past its check at the
    // start and fails only at the insert.
    Sql("GRANT SELECT ON vel52_schema, vel52_chips TO bench");
    CliRun run = Run(Programming({"--log-db", benchConninfo, "--log", "log.jsonl", "--count", "3"}));
    EXPECT_EQ(run.Status, 2) << run.Err;
    EXPECT_NE(run.Err.find("--log-db: the chip is not recorded (database dbname=" + database), std::string::npos)
        << run.Err;
    EXPECT_NE(run.Err.find("permission denied"), std::string::npos) << run.Err;
    const std::string line = ReadFile(Path("log.jsonl"));
    ASSERT_FALSE(line.empty());
    // The record on standard error is the file's line with the host and the run.
    EXPECT_NE(run.Err.find("its record: " + line.substr(0, line.find(",\"exit_code\""))), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("Chip 1: FAILED (file error, exit code 2)"), std::string::npos) << run.Err;
    EXPECT_EQ(run.Err.find("Chip 2:"), std::string::npos) << "a refused insert is no database gone away: the run ends";
    // The one row is from the owner's run at the top; the refused insert left nothing.
    EXPECT_EQ(Sql("SELECT count(*) FROM vel52_chips"), "1");
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
