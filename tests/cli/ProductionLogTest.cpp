// The production log: every line is one valid JSON object whatever the names
// hold, its fields as documented, concurrent writers never mix their lines, a
// line the disk could not take whole is cut off again, a line a crash left torn
// does not swallow the next, and only a regular file is taken.
#include "cli/ProductionLog.h"
#include "tests/cli/JsonChecker.h"
#include "tests/support/TestDirectory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

using clitest::JsonChecker;
using clitest::JsonValue;
using testsupport::TestDirectory;

// Splits at line feeds as a reader of the log would. The stream is binary so carriage returns and
// control bytes reach the checks unchanged, and a missing file gives an empty list, which the
// callers' counts then catch.
std::vector<std::string> Lines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool ValidObject(const std::string& line)
{
    JsonValue value;
    return JsonChecker::Parse(line, value) && value.Type == JsonValue::Kind::Object;
}

// A record as a bench writes it: long enough that a size limit can cut it.
ChipRecord BenchRecord(uint64_t serial)
{
    ChipRecord record;
    record.Time = "2024-05-01T14:03:59+0200";
    record.Port = "/dev/ttyUSB0";
    record.ChipType = "AT89C2051";
    record.Signature = "1E21FF";
    record.ImageName = "fw.hex";
    record.SerialNumber = serial;
    record.Operations = {{"erase", "ok", 0.25}, {"write", "ok", 1.5}};
    return record;
}

// Appends the record in a child whose file size limit lets the file grow by
// `room` bytes only: the write comes back short for real (SIGXFSZ ignored, so
// the limit cuts the write instead of ending the child). The child's error
// text, or "appended" when the append succeeded.
std::string AppendWithRoomFor(const std::string& path, size_t room, const ChipRecord& record)
{
    int out[2];
    if (::pipe(out) != 0)
        return "no pipe";
    pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        struct stat info {};
        ::stat(path.c_str(), &info);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = static_cast<rlim_t>(info.st_size) + room;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ProductionLog log;
        std::string error;
        if (log.Open(path, error) && log.Append(record, error))
            error = "appended";
        ssize_t written = ::write(out[1], error.data(), error.size());
        ::_exit(written == static_cast<ssize_t>(error.size()) ? 0 : 1);
    }
    ::close(out[1]);
    std::string text;
    char chunk[256];
    for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return text;
}

TEST(ProductionLog, QuotesAnyBytesAsAValidJsonString)
{
    struct Case {
        std::string text;
        const char* json;
    } cases[] = {
        {"plain.hex", "\"plain.hex\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"tab\there\nnew\rcr", "\"tab\\there\\nnew\\rcr\""},
        {std::string("nul\0bell\x07"
                     "esc\x1b"
                     "del\x7f",
                     17),
         "\"nul\\u0000bell\\u0007esc\\u001bdel\\u007f\""},
        {"\xc4\x8d\xe2\x82\xac\xf0\x9f\x94\xa5", "\"\xc4\x8d\xe2\x82\xac\xf0\x9f\x94\xa5\""}, // č € and a 4-byte sign
        {"\xff", "\"\\u00ff\""},                                                              // never valid
        {"\xc3", "\"\\u00c3\""},                                                              // cut short at the end
        {"\xc3(", "\"\\u00c3(\""},                                                            // cut short inside
        {"\xc0\x80", "\"\\u00c0\\u0080\""},                                                   // overlong NUL
        {"\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\""},                                        // a surrogate
        {"\xf4\x90\x80\x80", "\"\\u00f4\\u0090\\u0080\\u0080\""},                             // past U+10FFFF
    };
    for (const Case& c : cases) {
        std::string quoted = ProductionLog::Quote(c.text);
        EXPECT_EQ(quoted, c.json);
        JsonValue value;
        EXPECT_TRUE(JsonChecker::Parse(quoted, value)) << quoted;
    }
}

TEST(ProductionLog, ARecordIsOneObjectWithItsFields)
{
    ChipRecord record;
    record.Time = "2024-05-01T14:03:59+0200";
    record.Port = "/dev/ttyUSB0";
    record.ChipType = "AT89C52";
    record.Signature = "1E52FF";
    // Holds what could break a line or an object: a line feed, a quote, braces, a control byte and
    // an FFh that is not UTF-8, followed by a valid two-byte character that must come through
    // whole.
    record.ImageName = "fw\n\"}{,\x01\xff\xc4\x8d.hex";
    record.ImageCrc32 = 0x0000BEEF;
    // This is 2 to the 32nd, so a number cut to 32 bits on its way would read back as 0. A double
    // still holds it exactly.
    record.SerialNumber = 4294967296ULL;
    record.SerialText = "0000000001";
    record.Operations = {{"erase", "ok", 0.25}, {"write", "ok", 1.5}, {"verify", "differences", 2}};
    record.Differences = 3;
    record.ExitCode = 4;
    std::string json = ProductionLog::ToJson(record);
    // The line feed in the image name must appear only as an escape, or one record would be read
    // as two lines.
    EXPECT_EQ(json.find('\n'), std::string::npos);
    JsonValue value;
    ASSERT_TRUE(JsonChecker::Parse(json, value)) << json;
    EXPECT_EQ(value["time"].Text, record.Time);
    EXPECT_EQ(value["port"].Text, "/dev/ttyUSB0");
    EXPECT_EQ(value["chip"].Text, "AT89C52");
    EXPECT_EQ(value["signature"].Text, "1E52FF");
    EXPECT_EQ(value["image"].Text, "fw\n\"}{,\x01\xc3\xbf\xc4\x8d.hex") << "the invalid byte FFh reads as U+00FF";
    EXPECT_EQ(value["image_crc32"].Text, "0000BEEF");
    EXPECT_EQ(value["serial"].Number, 4294967296.0);
    EXPECT_EQ(value["serial_bytes"].Text, "0000000001");
    ASSERT_EQ(value["operations"].Items.size(), 3u);
    EXPECT_EQ(value["operations"].Items[2]["name"].Text, "verify");
    EXPECT_EQ(value["operations"].Items[2]["result"].Text, "differences");
    EXPECT_EQ(value["operations"].Items[1]["seconds"].Number, 1.5);
    EXPECT_EQ(value["differences"].Number, 3);
    EXPECT_EQ(value["exit_code"].Number, 4);

    ChipRecord bare; // no image, no serial number, no comparison: nulls, and the time now
    JsonValue empty;
    ASSERT_TRUE(JsonChecker::Parse(ProductionLog::ToJson(bare), empty));
    EXPECT_EQ(empty["image_crc32"].Type, JsonValue::Kind::Null);
    EXPECT_EQ(empty["serial"].Type, JsonValue::Kind::Null);
    EXPECT_EQ(empty["differences"].Type, JsonValue::Kind::Null);
    EXPECT_EQ(empty["operations"].Items.size(), 0u);
    // The form 2024-05-01T14:03:59+0200 has 10 + 1 + 8 + 5 = 24 characters. Only the length is
    // compared because the time itself changes from run to run.
    EXPECT_EQ(empty["time"].Text.size(), 24u) << empty["time"].Text;
}

// Eight threads on one log and a second log object on the same file (as another
// process has it): every line is whole and every record is there once.
TEST(ProductionLog, ConcurrentWritersNeverMixTheirLines)
{
    TestDirectory dir;
    std::string path = dir / "run.jsonl";
    ProductionLog shared, other;
    std::string error;
    ASSERT_TRUE(shared.Open(path, error)) << error;
    ASSERT_TRUE(other.Open(path, error)) << error;
    constexpr int Threads = 8, PerThread = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            // Odd threads share one object and even threads the other, so writers meet both inside
            // one object and across two that have only the file in common.
            ProductionLog& log = t % 2 ? shared : other;
            for (int i = 0; i < PerThread; ++i) {
                ChipRecord record;
                record.Port = "port" + std::to_string(t);
                // The product is taken before the remainder, so lengths vary between 100 and 999:
                // i = 25 gives 925 % 900 = 25, hence 125 characters.
                record.ImageName = std::string(static_cast<size_t>(100 + 37 * i % 900), 'x'); // long lines
                // Each thread has its own range of 200 numbers, thread 3 having 600 to 799, so no
                // two records share one.
                record.SerialNumber = static_cast<uint64_t>(t * PerThread + i);
                std::string e;
                EXPECT_TRUE(log.Append(record, e)) << e;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    std::set<uint64_t> serials;
    for (const std::string& line : Lines(path)) {
        JsonValue value;
        ASSERT_TRUE(JsonChecker::Parse(line, value)) << line.substr(0, 200);
        serials.insert(static_cast<uint64_t>(value["serial"].Number));
    }
    // 1600 different numbers show that no record is lost, and the line count below shows that none
    // is there twice.
    EXPECT_EQ(serials.size(), static_cast<size_t>(Threads * PerThread));
    EXPECT_EQ(Lines(path).size(), static_cast<size_t>(Threads * PerThread));
}

TEST(ProductionLog, AppendsToAnExistingLogAndFollowsNoPlantedLink)
{
    TestDirectory dir;
    std::string path = dir / "run.jsonl";
    // The temporary stream is closed at the end of the statement, so the line is in the file
    // before the log opens it.
    std::ofstream(path) << "{\"earlier\":1}\n";
    {
        ProductionLog log;
        std::string error;
        ASSERT_TRUE(log.Open(path, error)) << error;
        ASSERT_TRUE(log.Append(ChipRecord{}, error)) << error;
    }
    std::vector<std::string> lines = Lines(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "{\"earlier\":1}");

    std::string target = dir / "elsewhere";
    std::ofstream(target) << "keep";
    std::filesystem::create_symlink(target, dir / "link.jsonl");
    ProductionLog log;
    std::string error;
    // The link's target exists and is writable, so only the link itself can be the reason for the
    // refusal.
    EXPECT_FALSE(log.Open(dir / "link.jsonl", error));
    EXPECT_NE(error.find("link.jsonl"), std::string::npos) << error;
    EXPECT_FALSE(log.Append(ChipRecord{}, error)) << "not open: a failure, not silence";
    std::ifstream in(target);
    std::string kept;
    in >> kept;
    // A record written through the link would stand right after the word without a space, and the
    // word read back would be longer.
    EXPECT_EQ(kept, "keep");
}

// A full disk takes the first bytes of a line only: they are cut off again,
// the append reports it, and the next record (the disk has room again) is a
// valid line of its own instead of being glued to half a line.
TEST(ProductionLog, ALineTheDiskCouldNotTakeWholeIsCutOffAgain)
{
    TestDirectory dir;
    std::string path = dir / "run.jsonl";
    const std::string earlier = ProductionLog::ToJson(BenchRecord(1)) + "\n";
    std::ofstream(path, std::ios::binary) << earlier;

    std::string error = AppendWithRoomFor(path, 40, BenchRecord(2));
    EXPECT_NE(error.find("cannot write the log"), std::string::npos) << error;
    EXPECT_NE(error.find("40 of"), std::string::npos) << error;
    EXPECT_EQ(ReadAll(path), earlier) << "the file as it was before the append";

    ProductionLog log;
    ASSERT_TRUE(log.Open(path, error)) << error;
    ASSERT_TRUE(log.Append(BenchRecord(3), error)) << error;
    std::vector<std::string> lines = Lines(path);
    ASSERT_EQ(lines.size(), 2u) << ReadAll(path);
    for (const std::string& line : lines)
        EXPECT_TRUE(ValidObject(line)) << line;
    EXPECT_EQ(lines[1], ProductionLog::ToJson(BenchRecord(3)));
}

// What was in the file before the append stays; a last line without its line
// end (a crash in the middle of a write) is closed, so the new record is a
// line of its own; no blank line is made where none is needed.
TEST(ProductionLog, ARecordAlwaysStartsOnALineOfItsOwn)
{
    const std::string whole = "{\"earlier\":1}\n";
    const std::string torn = "{\"port\":\"/dev/ttyUSB0\",\"signature\":\"1E21FF\",\"im";
    struct Case {
        const char* name;
        std::string before;
        std::string after; // before the new record's line
    } cases[] = {
        {"a new file", "", ""},
        {"whole lines", whole, whole},
        {"a torn last line", whole + torn, whole + torn + "\n"},
        {"a torn line alone", torn, torn + "\n"},
    };
    for (const Case& c : cases) {
        TestDirectory dir;
        std::string path = dir / "run.jsonl";
        if (!c.before.empty())
            std::ofstream(path, std::ios::binary) << c.before;
        ProductionLog log;
        std::string error;
        ASSERT_TRUE(log.Open(path, error)) << error;
        ASSERT_TRUE(log.Append(BenchRecord(7), error)) << error;
        EXPECT_EQ(ReadAll(path), c.after + ProductionLog::ToJson(BenchRecord(7)) + "\n") << c.name;
    }
}

// The log must be a file that keeps what is written: anything else is refused
// at the open, with what it is.
TEST(ProductionLog, RefusesWhatIsNotARegularFile)
{
    TestDirectory dir;
    std::string fifo = dir / "log.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        const char* reason;
    } cases[] = {
        {fifo, "a named pipe, not a regular file"}, // no reader: the open must not wait for one
        {"/dev/null", "a character device, not a regular file"},
        {dir.Path(), "Is a directory"},
    };
    for (const Case& c : cases) {
        ProductionLog log;
        std::string error;
        EXPECT_FALSE(log.Open(c.path, error)) << c.path;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_FALSE(log.Append(ChipRecord{}, error)) << "not open: " << c.path;
    }
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
