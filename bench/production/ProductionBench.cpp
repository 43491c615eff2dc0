// vel52-cli programming the same 8 KB image (AT89C52, write and verify) through
// N simulated programmers paced at the real 19200 baud, all at once (-P sim
// given N times), for N = 1, 2, 4, 8. Prints the wall time for N divided by the
// wall time for 1 (goal: at most 1.05 for N = 8: the line is the only limit) and
// the CPU time of vel52-cli per programmer as a fraction of the wall time (goal:
// below 5 %). The simulators run as children of vel52-cli; their CPU is counted
// apart from vel52-cli's own as far as the kernel tells it (the children's
// times of the run).
//
// Then a 174-byte program on one AT89C52: written whole as before (128 blocks, the
// chip not erased in the run), with only the blocks it holds after the erase, and
// so with the verify limited to them too; the wall times as ratios to the whole.
//
// Then the record database, on a PostgreSQL server of the bench's own (fsync on,
// as a bench's server runs) over its Unix socket: the time of one serial number
// reservation and of one chip log insert, each its own committed transaction,
// and the gang of 8 numbering its chips from the database and logging them
// there (--serial-db --log-db) against the same gang numbering them itself
// (goal: at most 1.01: a reservation and an insert are nothing beside a chip).
// Skipped with a line when the PostgreSQL 15 server is not installed.
//
//     build/bench-production
#include "records/ChipTable.h"
#include "records/RecordDatabase.h"
#include "records/SerialSequence.h"
#include "tests/records/PostgresServer.h"
#include "tests/support/ChildProcess.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

double Seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

struct Measured {
    int Status = -1;
    double Wall = 0;
    double CpuWithSimulators = 0; // vel52-cli and the simulators it waited for
};

Measured RunGang(int ports, const std::string& image, const std::vector<std::string>& extra = {})
{
    std::vector<std::string> words{VEL52_BINARY_DIR "/vel52-cli", "-c", "AT89C52", "-q", "-w", image};
    words.insert(words.end(), extra.begin(), extra.end());
    for (int i = 0; i < ports; ++i) {
        words.push_back("-P");
        words.push_back("sim");
    }
    Measured measured;
    // The CPU of the run and of the simulators it started and reaped.
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    const auto start = std::chrono::steady_clock::now();
    using testsupport::ChildStream;
    testsupport::ChildProcess run(
        words, testsupport::ChildOptions().Out(ChildStream::Null()).Err(ChildStream::Null())); // the runs' messages
    if (!run.Started())
        return measured;
    const int code = run.Wait();
    getrusage(RUSAGE_CHILDREN, &after);
    measured.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    measured.Status = code >= 0 ? code : -1;
    measured.CpuWithSimulators =
        Seconds(after.ru_utime) + Seconds(after.ru_stime) - Seconds(before.ru_utime) - Seconds(before.ru_stime);
    return measured;
}

// A binary image of `size` bytes in a file of its own; empty when it cannot be made.
std::string WriteImage(size_t size)
{
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp") + "/bench-production-XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0)
        return {};
    std::string image(size, '\0');
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>((i * 13 + 101) ^ (i >> 6));
    bool written = write(fd, image.data(), image.size()) == static_cast<ssize_t>(image.size());
    close(fd);
    std::string path = pattern + ".bin";
    if (!written || rename(pattern.c_str(), path.c_str()) != 0) {
        unlink(pattern.c_str());
        return {};
    }
    return path;
}

// The blank tail left out: a small program written whole, then only its blocks.
void BlankTail()
{
    const std::string path = WriteImage(174);
    if (path.empty())
        return;
    struct Way {
        const char* Name;
        std::vector<std::string> Options;
    };
    const Way ways[] = {
        {"whole chip written (--no-erase), whole verify", {"--no-erase"}},
        {"erased, 3 blocks written, whole verify", {}},
        {"erased, 3 blocks written, --verify=image", {"--verify=image"}},
    };
    std::printf("\n%-48s %6s %11s\n", "174-byte program on an AT89C52", "wall s", "wall/whole");
    double whole = 0;
    for (const Way& way : ways) {
        Measured m = RunGang(1, path, way.Options);
        if (m.Status != 0) {
            std::printf("%-48s failed (exit %d)\n", way.Name, m.Status);
            continue;
        }
        if (whole == 0)
            whole = m.Wall;
        std::printf("%-48s %6.2f %11.3f\n", way.Name, m.Wall, m.Wall / whole);
    }
    std::remove(path.c_str());
}

// The mean milliseconds of `count` calls of one statement.
template <typename Call>
double MeanMs(int count, Call call)
{
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i)
        if (!call(i))
            return -1;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / count;
}

void Database(const std::string& image)
{
    if (!recordtest::PostgresServer::Installed()) {
        std::printf("\nrecord database: skipped, the PostgreSQL 15 server is not installed\n");
        return;
    }
    recordtest::PostgresServer server({.Durable = true, .PasswordRole = false});
    if (!server.Running()) {
        std::printf("\nrecord database: the server did not start: %s\n", server.Error().c_str());
        return;
    }
    const std::string conninfo = server.ConnInfo(server.NewDatabase());
    RecordDatabase records(conninfo);
    std::string error;
    SerialSequence sequence(records, "bench", 1, 1);
    ChipTable table(records);
    if (!records.Open(error) || !sequence.Open(error)) {
        std::printf("\nrecord database: %s\n", error.c_str());
        return;
    }
    constexpr int Calls = 500;
    double reserve = MeanMs(Calls, [&](int) {
        uint64_t number = 0;
        return sequence.Reserve(UINT32_MAX - 1, number, error);
    });
    double insert = MeanMs(Calls, [&](int i) {
        return table.Insert(
            R"({"time":"2027-01-02T14:03:59+0100","port":"sim#1","chip":"AT89C52","signature":"1E52FF",)"
            R"("image":"fw.hex","image_crc32":"0A1B2C3D","serial":)" +
                std::to_string(i) +
                R"(,"serial_bytes":"01000000","operations":[{"name":"write","result":"ok","seconds":21.5}],)"
                R"("differences":0,"exit_code":0,"host":"bench","run":"0011223344556677"})",
            error);
    });
    std::printf("\nrecord database over a Unix socket (fsync on), %d calls each\n", Calls);
    std::printf("%-40s %8.3f ms\n", "one serial number reserved", reserve);
    std::printf("%-40s %8.3f ms\n", "one chip record inserted", insert);

    const std::vector<std::string> numbered{"--serial", "1FFC:1", "--serial-overwrite"};
    std::vector<std::string> recorded = numbered;
    for (const char* option : {"--serial-db", "--log-db"})
        recorded.insert(recorded.end(), {option, conninfo});
    Measured alone = RunGang(8, image, numbered);
    Measured withDatabase = RunGang(8, image, recorded);
    std::printf("\n%-48s %6s %11s\n", "8 paced programmers, serial numbers", "wall s", "ratio");
    std::printf("%-48s %6.2f %11.3f\n", "numbered by vel52-cli", alone.Wall, 1.0);
    if (alone.Status != 0 || withDatabase.Status != 0)
        std::printf("failed (exit %d and %d)\n", alone.Status, withDatabase.Status);
    else
        std::printf("%-48s %6.2f %11.3f\n", "--serial-db --log-db", withDatabase.Wall, withDatabase.Wall / alone.Wall);
}

} // namespace

int main()
{
    setenv("VEL52_SIM", VEL52_BINARY_DIR "/vel52-sim", 1);
    unsetenv("VEL52_SIM_ARGS"); // paced: the real baud rate
    const std::string path = WriteImage(8192);
    if (path.empty())
        return 1;

    double single = 0;
    std::printf("%-6s %10s %12s %18s\n", "ports", "wall s", "wall/wall(1)", "CPU/programmer");
    for (int ports : {1, 2, 4, 8}) {
        Measured m = RunGang(ports, path);
        if (m.Status != 0) {
            std::printf("%-6d failed (exit %d)\n", ports, m.Status);
            continue;
        }
        if (ports == 1)
            single = m.Wall;
        std::printf("%-6d %10.2f %12.3f %17.2f%%\n", ports, m.Wall, single > 0 ? m.Wall / single : 0.0,
                    100.0 * m.CpuWithSimulators / ports / m.Wall);
    }
    Database(path);
    std::remove(path.c_str());
    BlankTail();
    return 0;
}
