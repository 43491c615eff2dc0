// The record database's parts against a PostgreSQL server of the test's own:
// reservations from several processes and threads at once, the schema's
// version, a connection that broke, the chip table; and the connection string
// check, which needs no server.
#include "records/RecordDatabase.h"
#include "records/ChipTable.h"
#include "records/ConnectionText.h"
#include "records/SerialSequence.h"
#include "tests/records/PostgresServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

using recordtest::PostgresServer;

TEST(ConnectionText, APasswordIsRefusedWithoutBeingRepeated)
{
    const std::string secret = "Tulip-Secret-42";
    const char* const refused[] = {
        "host=/run/postgresql dbname=line password=Tulip-Secret-42",
        "postgresql://bench:Tulip-Secret-42@db1/line",
        "postgresql://db1/line?user=bench&password=Tulip-Secret-42",
        "dbname=line sslpassword=Tulip-Secret-42",
        "dbname=line 'Tulip-Secret-42", // unreadable: libpq's message would quote it
        "user=bench Tulip-Secret-42",
    };
    for (const char* conninfo : refused) {
        std::string error;
        EXPECT_FALSE(ConnectionText::Check(conninfo, error)) << conninfo;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find(secret), std::string::npos) << error;
        EXPECT_EQ(ConnectionText::Shown(conninfo).find(secret), std::string::npos) << conninfo;
    }
    for (const char* conninfo :
         {"host=/run/postgresql dbname=line user=bench", "postgresql://bench@db1:5433/line", "dbname=line"}) {
        std::string error;
        EXPECT_TRUE(ConnectionText::Check(conninfo, error)) << conninfo << ": " << error;
    }
    EXPECT_EQ(ConnectionText::Shown("postgresql://bench@db1:5433/line"), "dbname=line host=db1 port=5433 user=bench");
}

class RecordServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!PostgresServer::Installed())
            GTEST_SKIP() << "PostgreSQL 15 is not installed (" << recordtest::PostgresBin
                         << "): scripts/deps.sh installs it";
        server = std::make_unique<PostgresServer>(PostgresServer::Settings{});
        ASSERT_TRUE(server->Running()) << server->Error();
        database = server->NewDatabase();
        conninfo = server->ConnInfo(database);
    }

    std::unique_ptr<PostgresServer> server;
    std::string database;
    std::string conninfo;
};

// Each reserver opens the database itself, so the tables are also made by
// several at once on a fresh database.
std::vector<uint64_t> ReserveMany(RecordDatabase& records, int count, std::string& error)
{
    SerialSequence sequence(records, "board-7", 1000, 3);
    std::vector<uint64_t> numbers;
    if (!sequence.Open(error))
        return numbers;
    for (int i = 0; i < count; ++i) {
        uint64_t number = 0;
        if (!sequence.Reserve(UINT32_MAX - 1, number, error))
            break;
        numbers.push_back(number);
    }
    return numbers;
}

TEST_F(RecordServer, ProcessesAndThreadsReservingAtOnceGetEveryNumberOnce)
{
    constexpr int Processes = 3, Threads = 4, Each = 40;
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<std::pair<pid_t, int>> children; // and the pipe their numbers come through
    for (int p = 0; p < Processes; ++p) {
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(out[0]);
            char go = 0;
            ::close(start[1]);
            bool started = ::read(start[0], &go, 1) == 0; // all start when the pipe closes
            RecordDatabase records(conninfo);
            std::string error;
            std::vector<uint64_t> numbers =
                started && records.Open(error) ? ReserveMany(records, Each, error) : std::vector<uint64_t>{};
            std::string text;
            for (uint64_t number : numbers)
                text += std::to_string(number) + "\n";
            bool written = ::write(out[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
            ::_exit(numbers.size() == Each && written ? 0 : 1);
        }
        ::close(out[1]);
        children.emplace_back(pid, out[0]);
    }
    ::close(start[0]);
    RecordDatabase shared(conninfo); // the threads of one process share one, as a gang's ports do
    std::vector<std::vector<uint64_t>> threadNumbers(Threads);
    std::vector<std::string> threadErrors(Threads);
    {
        std::vector<std::jthread> threads;
        std::string error;
        ASSERT_TRUE(shared.Open(error)) << error;
        ::close(start[1]);
        for (int t = 0; t < Threads; ++t)
            threads.emplace_back([&, t] { threadNumbers[t] = ReserveMany(shared, Each, threadErrors[t]); });
    }
    std::vector<uint64_t> all;
    for (int t = 0; t < Threads; ++t) {
        EXPECT_EQ(threadNumbers[t].size(), size_t{Each}) << threadErrors[t];
        all.insert(all.end(), threadNumbers[t].begin(), threadNumbers[t].end());
    }
    for (auto [pid, fd] : children) {
        std::string text;
        char chunk[4096];
        for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;)
            text.append(chunk, static_cast<size_t>(n));
        ::close(fd);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
            all.push_back(std::stoull(text.substr(at, end - at)));
    }
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), size_t{(Processes + Threads) * Each});
    for (size_t i = 0; i < all.size(); ++i)
        ASSERT_EQ(all[i], 1000 + 3 * i) << "a gap or a number given twice at " << i;
    EXPECT_EQ(server->Sql(database, "SELECT next_number FROM vel52_serial_sequences WHERE name = 'board-7'"),
              std::to_string(1000 + 3 * all.size()));
    EXPECT_EQ(server->Sql(database, "SELECT count(*) FROM vel52_schema"), "1");
}

TEST_F(RecordServer, ANumberPastTheFormatsLargestIsRefusedAndNothingSpent)
{
    RecordDatabase records(conninfo);
    std::string error;
    ASSERT_TRUE(records.Open(error)) << error;
    SerialSequence sequence(records, "le16", 65533, 1);
    ASSERT_TRUE(sequence.Open(error)) << error;
    uint64_t number = 0;
    ASSERT_TRUE(sequence.Reserve(65534, number, error));
    EXPECT_EQ(number, 65533u);
    ASSERT_TRUE(sequence.Reserve(65534, number, error));
    EXPECT_EQ(number, 65534u);
    EXPECT_FALSE(sequence.Reserve(65534, number, error));
    EXPECT_NE(error.find("past the largest"), std::string::npos) << error;
    ASSERT_TRUE(sequence.Peek(number, error));
    EXPECT_EQ(number, 65535u);
    EXPECT_FALSE(records.Lost()); // a refusal, not a database gone away
}

TEST_F(RecordServer, AStoredSequenceWinsOverTheStartGivenLater)
{
    RecordDatabase records(conninfo);
    std::string error;
    ASSERT_TRUE(records.Open(error)) << error;
    uint64_t number = 0;
    SerialSequence first(records, "lamp", 10, 1);
    ASSERT_TRUE(first.Open(error) && first.Reserve(1000, number, error)) << error;
    SerialSequence again(records, "lamp", 500, 1);
    ASSERT_TRUE(again.Open(error) && again.Reserve(1000, number, error)) << error;
    EXPECT_EQ(number, 11u);
}

TEST_F(RecordServer, ASchemaFromTheFutureIsRefusedAndLeftAlone)
{
    {
        RecordDatabase records(conninfo);
        std::string error;
        ASSERT_TRUE(records.Open(error)) << error;
    }
    server->Sql(database, "UPDATE vel52_schema SET version = 2");
    RecordDatabase later(conninfo);
    std::string error;
    EXPECT_FALSE(later.Open(error));
    EXPECT_NE(error.find("schema version 2"), std::string::npos) << error;
    EXPECT_NE(error.find("newer than this vel52-cli knows (1)"), std::string::npos) << error;
    EXPECT_EQ(server->Sql(database, "SELECT version FROM vel52_schema"), "2");
}

TEST_F(RecordServer, AConnectionThatBrokeFailsItsStatementAndIsOpenedAgain)
{
    RecordDatabase records(conninfo);
    std::string error;
    ASSERT_TRUE(records.Open(error)) << error;
    SerialSequence sequence(records, "restart", 1, 1);
    uint64_t number = 0;
    ASSERT_TRUE(sequence.Open(error) && sequence.Reserve(100, number, error)) << error;
    server->Stop();
    EXPECT_FALSE(sequence.Reserve(100, number, error));
    EXPECT_NE(error.find("database dbname=" + database), std::string::npos) << error;
    EXPECT_TRUE(records.Lost());
    EXPECT_FALSE(records.Reconnect(error));
    ASSERT_TRUE(server->Start()) << server->Error();
    ASSERT_TRUE(records.Reconnect(error)) << error;
    EXPECT_FALSE(records.Lost());
    ASSERT_TRUE(sequence.Reserve(100, number, error)) << error;
    EXPECT_EQ(number, 2u); // the failed reservation spent nothing
}

TEST_F(RecordServer, AChipRowKeepsItsRecordAndColumnsAnyNameIncluded)
{
    RecordDatabase records(conninfo);
    std::string error;
    ASSERT_TRUE(records.Open(error)) << error;
    ChipTable table(records);
    // A name in another code page is escaped in the JSON as its bytes' values.
    const std::string record = R"({"time":"2027-01-02T14:03:59+0200","port":"sim#2","chip":"AT89C52",)"
                               R"("signature":"1E52FF","image":"v\u00e9\"1\".hex","image_crc32":"0A1B2C3D",)"
                               R"("serial":18446744073709551614,"serial_bytes":"FEFFFFFF","operations":[],)"
                               R"("differences":null,"exit_code":0,"host":"bench-3","run":"00ff"})";
    ASSERT_TRUE(table.Insert(record, error)) << error;
    EXPECT_EQ(server->Sql(database, "SELECT port, image, serial, host, run_id, exit_code, differences IS NULL, "
                                    "done_at = '2027-01-02 12:03:59+00' FROM vel52_chips"),
              "sim#2|v\xc3\xa9\"1\".hex|18446744073709551614|bench-3|00ff|0|t|t");
    EXPECT_FALSE(table.Insert(R"({"time":"yesterday","exit_code":0})", error));
    std::vector<std::string> read;
    ASSERT_TRUE(table.ReadAll(read, error)) << error;
    ASSERT_EQ(read.size(), 1u);
    EXPECT_NE(read[0].find("\"serial\": 18446744073709551614"), std::string::npos) << read[0];
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
