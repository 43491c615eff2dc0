// Serial numbers: their layouts, the --serial text, patching the image with the
// collision check, and the number file shared by threads, processes and runs
// that are killed, never giving a number twice nor skipping one.
#include "cli/SerialFormat.h"
#include "cli/SerialNumberFile.h"
#include "cli/SerialNumbering.h"
#include "tests/support/RecordingSyncCalls.h"
#include "tests/support/TestDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

using testsupport::TestDirectory;

// A name that doesn't parse fails the test here, and the default format is returned so that the
// caller can go on without reading an empty optional.
SerialFormat Format(const std::string& name)
{
    std::string error;
    std::optional<SerialFormat> format = SerialFormat::Parse(name, error);
    EXPECT_TRUE(format) << name << ": " << error;
    return format.value_or(SerialFormat::Default());
}

// Keeps the line feeds, so the comparisons also fix the one that ends the number file.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The exit status of call run in a child; nullopt when the child had not
// ended within the bound (it is killed then).
std::optional<int> InChildAtMost(std::chrono::milliseconds bound, const std::function<int()>& call)
{
    pid_t child = fork();
    if (child == 0)
        _exit(call());
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    pollfd entry{pidfd, POLLIN, 0};
    bool ended = pidfd >= 0 && poll(&entry, 1, static_cast<int>(bound.count())) > 0;
    if (pidfd >= 0)
        close(pidfd);
    if (!ended)
        kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    return ended && WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
}

TEST(SerialFormat, EachLayoutPutsTheBytesInItsOrder)
{
    struct Case {
        const char* format;
        uint64_t number;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"le16", 0x1234, {0x34, 0x12}},
        {"be16", 0x1234, {0x12, 0x34}},
        {"le32", 0x12345678, {0x78, 0x56, 0x34, 0x12}},
        {"be32", 0x12345678, {0x12, 0x34, 0x56, 0x78}},
        {"bcd8", 12345678, {0x12, 0x34, 0x56, 0x78}},
        {"bcd8", 907, {0x00, 0x00, 0x09, 0x07}},
        {"ascii:6", 4711, {'0', '0', '4', '7', '1', '1'}},
        {"ascii:1", 9, {'9'}},
        {"ascii:20", UINT64_MAX, {'1', '8', '4', '4', '6', '7', '4', '4', '0', '7',
                                  '3', '7', '0', '9', '5', '5', '1', '6', '1', '5'}},
        {"le16", 65534, {0xFE, 0xFF}},
        {"be32", 4294967294, {0xFF, 0xFF, 0xFF, 0xFE}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(Format(c.format).Encode(c.number, bytes, error)) << c.format << ": " << error;
        EXPECT_EQ(bytes, c.bytes) << c.format << " " << c.number;
    }
    EXPECT_EQ(SerialFormat::Default().Name(), "le32");
}

TEST(SerialFormat, RefusesNumbersThatDoNotFitAndUnknownNames)
{
    const std::pair<const char*, uint64_t> tooBig[] = {
        {"le16", 65536}, {"be32", 0x100000000ULL}, {"bcd8", 100000000}, {"ascii:3", 1000}};
    for (const auto& [name, number] : tooBig) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(Format(name).Encode(number, bytes, error)) << name;
        EXPECT_NE(error.find("does not fit"), std::string::npos) << error;
    }
    for (const char* bad :
         {"", "le24", "LE16", "ascii", "ascii:", "ascii:0", "ascii:21", "ascii:x", "ascii:-1", "ascii:007"}) {
        std::string error;
        EXPECT_FALSE(SerialFormat::Parse(bad, error)) << bad;
        EXPECT_NE(error.find("--serial-format"), std::string::npos) << error;
    }
}

// An erased chip reads FFh where the number goes: a number written FFh in
// every byte would pass for a chip never numbered. Each layout's largest
// number is one a chip can carry, and is not all FFh; the one after it is
// refused, with the reason when it is the all-FFh one.
TEST(SerialFormat, NoNumberAChipCarriesReadsAsErased)
{
    struct Case {
        const char* format;
        uint64_t largest;
        const char* reason; // for the number after the largest
    } cases[] = {
        {"le16", 65534, "would be written FFFFh in le16, as a chip never numbered reads"},
        {"be16", 65534, "would be written FFFFh in be16"},
        {"le32", 4294967294, "would be written FFFFFFFFh in le32"},
        {"be32", 4294967294, "would be written FFFFFFFFh in be32"},
        {"bcd8", 99999999, "does not fit bcd8"},
        {"ascii:2", 99, "does not fit ascii:2"},
    };
    for (const Case& c : cases) {
        SerialFormat format = Format(c.format);
        EXPECT_EQ(format.Largest(), c.largest) << c.format;
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(format.Encode(c.largest, bytes, error)) << c.format << ": " << error;
        EXPECT_FALSE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0xFF; })) << c.format;
        EXPECT_FALSE(format.Holds(c.largest + 1, error)) << c.format;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_FALSE(format.Encode(c.largest + 1, bytes, error)) << c.format;
    }
}

// ascii:N ends at N nines (the twenty digits of ascii:20 hold every number):
// the largest is written as N nines, the one after it is refused.
TEST(SerialFormat, EachAsciiWidthEndsAtItsNines)
{
    for (int width = 1; width <= 19; ++width) {
        SCOPED_TRACE(width);
        SerialFormat format = Format("ascii:" + std::to_string(width));
        const std::string nines(static_cast<size_t>(width), '9');
        EXPECT_EQ(format.Largest(), std::stoull(nines));
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(format.Encode(format.Largest(), bytes, error)) << error;
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), nines);
        EXPECT_FALSE(format.Encode(format.Largest() + 1, bytes, error));
        EXPECT_NE(error.find("does not fit"), std::string::npos) << error;
    }
    EXPECT_EQ(Format("ascii:20").Largest(), UINT64_MAX);
}

TEST(SerialNumbering, ParsesAddressStartAndStep)
{
    struct Case {
        const char* text;
        uint32_t address;
        uint64_t start, step;
    } good[] = {{"1FF0:1", 0x1FF0, 1, 1},
                {"0x7FC:100:10", 0x7FC, 100, 10},
                {"7FCh:0", 0x7FC, 0, 1},
                {"0:18446744073709551615", 0, UINT64_MAX, 1},
                {"ffff:0x10:2", 0xFFFF, 16, 2}};
    for (const Case& c : good) {
        SerialNumbering numbering;
        std::string error;
        ASSERT_TRUE(SerialNumbering::Parse(c.text, numbering, error)) << c.text << ": " << error;
        EXPECT_EQ(numbering.Address, c.address) << c.text;
        EXPECT_EQ(numbering.Start, c.start) << c.text;
        EXPECT_EQ(numbering.Step, c.step) << c.text;
    }
    for (const char* bad : {"", "1000", "1000:", ":5", "10000:1", "G0:1", "100:-1", "100:1:0", "100:1:2:3",
                            "100:18446744073709551616", "100: 1", "100:1x"}) {
        SerialNumbering numbering;
        std::string error;
        EXPECT_FALSE(SerialNumbering::Parse(bad, numbering, error)) << bad;
        EXPECT_NE(error.find("--serial"), std::string::npos) << error;
    }
}

TEST(SerialNumbering, PatchesACopyOnlyWhereTheImageHoldsNoData)
{
    // Patch is handed the number to write, so only the address counts here; the start and step of
    // 1 have no part in the bytes below.
    SerialNumbering numbering{0x100, 1, 1};
    // The image ends in the middle of the number: four bytes from 100h need 104h, so two lie
    // inside and two are added.
    std::vector<uint8_t> image(0x102, 0xFF);
    image[0] = 0x02;
    std::string error;
    ASSERT_TRUE(numbering.Patch(image, 0x11223344, Format("be32"), 8192, false, error)) << error;
    EXPECT_EQ(image.size(), 0x104u) << "grown to hold the number";
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + 0x100, image.end()), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(image[0], 0x02);

    // Only the third of the four bytes at 100h to 103h is taken, so a check of the first byte
    // alone would miss the collision. Without a mask, any byte other than FFh counts as data.
    std::vector<uint8_t> clash(0x200, 0xFF);
    clash[0x102] = 0x00;
    std::vector<uint8_t> before = clash;
    EXPECT_FALSE(numbering.Patch(clash, 5, Format("le32"), 8192, false, error));
    EXPECT_NE(error.find("0102h"), std::string::npos) << error;
    EXPECT_EQ(clash, before) << "a refused patch changes nothing";
    EXPECT_TRUE(numbering.Patch(clash, 5, Format("le32"), 8192, true, error)) << "--serial-overwrite";
    EXPECT_EQ(clash[0x100], 0x05);

    // A mask of the bytes the file set: an FFh the file set is data, an unset 00h is not.
    std::vector<uint8_t> masked(0x200, 0x00), mask(0x200, 0);
    // le16 covers 100h and 101h, so this marks the last byte of the number. The image bytes are
    // all 00h, hence the different outcomes below come from the mask alone.
    mask[0x101] = 1;
    EXPECT_FALSE(numbering.Patch(masked, 5, Format("le16"), 8192, false, error, mask));
    mask[0x101] = 0;
    EXPECT_TRUE(numbering.Patch(masked, 5, Format("le16"), 8192, false, error, mask));

    // Two bytes from 7FEh end exactly at 800h = 2048, the size of the chip, and fit; four would
    // end at 802h.
    SerialNumbering atEnd{0x7FE, 1, 1};
    std::vector<uint8_t> small;
    EXPECT_TRUE(atEnd.Patch(small, 1, Format("le16"), 2048, false, error));
    // Overwriting is allowed from here on because the first patch has left its number in the
    // image. The refusals then come from the chip's end and the number's size, which overwriting
    // doesn't lift.
    EXPECT_FALSE(atEnd.Patch(small, 1, Format("le32"), 2048, true, error));
    EXPECT_NE(error.find("past the chip's end"), std::string::npos) << error;
    EXPECT_FALSE(atEnd.Patch(small, 70000, Format("le16"), 2048, true, error)) << "a number too big";
}

TEST(SerialNumberFile, KeepsTheNextNumberAcrossRunsAndRefusesBadFiles)
{
    TestDirectory dir;
    std::string path = dir / "serial";
    std::string error;
    uint64_t number = 0;
    {
        // Reserve hands out the number the file holds and stores that number plus the step, so the
        // file always names the next one: after 1000 and 1005 it reads 1010.
        SerialNumberFile file(path, 1000, 5);
        ASSERT_TRUE(file.Reserve(UINT64_MAX, number, error)) << error;
        EXPECT_EQ(number, 1000u) << "no file yet: the start";
        ASSERT_TRUE(file.Reserve(UINT64_MAX, number, error));
        EXPECT_EQ(number, 1005u);
    }
    EXPECT_EQ(ReadAll(path), "1010\n");
    SerialNumberFile again(path, 1, 5); // the file's number wins over the start
    ASSERT_TRUE(again.Reserve(UINT64_MAX, number, error));
    EXPECT_EQ(number, 1010u);
    // The next number is 1015, one more than the largest allowed, so it is refused before the file
    // is changed.
    EXPECT_FALSE(again.Reserve(1014, number, error)) << "past the format's largest";
    EXPECT_EQ(ReadAll(path), "1015\n") << "a refused reservation takes nothing";

    // An empty file is not treated like a missing one: starting over could repeat numbers, so it
    // is refused as damaged. The same object notices each new content, which shows that Reserve
    // reads the file anew on every call.
    for (const char* bad : {"", "12x\n", "-3\n", "99999999999999999999999\n"}) {
        std::ofstream(path, std::ios::trunc) << bad;
        EXPECT_FALSE(again.Reserve(UINT64_MAX, number, error)) << bad;
        EXPECT_NE(error.find("does not hold a number"), std::string::npos) << error;
        EXPECT_EQ(ReadAll(path), bad) << "left as it was";
    }
    std::ofstream(path, std::ios::trunc) << "18446744073709551615\n";
    // The number itself is within the limit, but adding the step of 5 would wrap around to 4 and
    // begin the sequence again.
    EXPECT_FALSE(again.Reserve(UINT64_MAX, number, error)) << "the step would overflow";

    SerialNumberFile nowhere(dir / "missing/serial", 1, 1);
    EXPECT_FALSE(nowhere.Reserve(UINT64_MAX, number, error));
    EXPECT_NE(error.find("missing/serial"), std::string::npos) << error;
    // The lock file stays behind on purpose of the comparison, and the list is sorted because a
    // directory is read in no particular order.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"serial", "serial.lock"})) << "no temporary file left";
}

// A file written by hand in an editor may end its line with CR LF (or with
// nothing): the number is read all the same, and the next one written back
// as the program writes it.
TEST(SerialNumberFile, ANumberWithAnotherLineEndIsRead)
{
    TestDirectory dir;
    std::string path = dir / "serial";
    for (const char* text : {"123\r\n", "123\r", "123\n", "123"}) {
        SCOPED_TRACE(::testing::PrintToString(text));
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        SerialNumberFile file(path, 1, 1);
        uint64_t number = 0;
        std::string error;
        EXPECT_TRUE(SerialNumberFile::Check(path, error)) << error;
        ASSERT_TRUE(file.Reserve(UINT64_MAX, number, error)) << error;
        EXPECT_EQ(number, 123u);
        EXPECT_EQ(ReadAll(path), "124\n");
    }
}

// The file ends its numbers where the layout does: the number written FFFFh
// in le16 is never handed out, by this reservation or a later one.
TEST(SerialNumberFile, NeverHandsOutTheNumberThatReadsAsErased)
{
    TestDirectory dir;
    std::string path = dir / "serial";
    uint64_t largest = Format("le16").Largest();
    SerialNumberFile file(path, 65533, 1);
    std::vector<uint64_t> given;
    std::string error;
    for (int chip = 0; chip < 4; ++chip) {
        uint64_t number = 0;
        if (file.Reserve(largest, number, error))
            given.push_back(number);
    }
    EXPECT_EQ(given, (std::vector<uint64_t>{65533, 65534}));
    EXPECT_NE(error.find("65535"), std::string::npos) << error;
    SerialNumberFile later(path, 1, 1);
    uint64_t number = 0;
    EXPECT_FALSE(later.Reserve(largest, number, error)) << number;
}

// The names left in the directory, sorted.
std::vector<std::string> NamesIn(const TestDirectory& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A number is handed out only once the number after it is on the disk: the
// new file written and synced, renamed over the old one, the directory synced.
// A kill or a power cut at any point then leaves a file that names a number
// not handed out yet.
TEST(SerialNumberFile, TheNextNumberIsOnTheDiskBeforeANumberIsHandedOut)
{
    TestDirectory dir;
    std::string path = dir / "serial";
    RecordingSyncCalls calls;
    SerialNumberFile file(path, 1000, 1, calls);
    uint64_t number = 0;
    std::string error;
    ASSERT_TRUE(file.Reserve(UINT64_MAX, number, error)) << error;
    EXPECT_EQ(number, 1000u);
    EXPECT_EQ(calls.calls,
              (std::vector<std::string>{"sync 5 bytes", "rename 5 bytes to " + path, "sync directory " + dir.Path()}));
}

// A step of the write that fails hands out no number. Before the rename the
// file still names the number it did; after it, the new file stands, but a
// directory that could not be synced may bring the old one back after a power
// cut, so that number is not handed out either: it is spent.
TEST(SerialNumberFile, AFailedSyncOrRenameHandsOutNoNumber)
{
    using Step = RecordingSyncCalls::Step;
    struct Case {
        const char* name;
        Step failing;
        const char* left;   // the file afterwards
        const char* reason; // in the message
    };
    const Case cases[] = {
        {"the file's sync", Step::SyncFile, "1000\n", "cannot write"},
        {"the rename", Step::Rename, "1000\n", "cannot write"},
        {"the directory's sync", Step::SyncDirectory, "1001\n", "cannot sync the directory of"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDirectory dir;
        std::string path = dir / "serial";
        std::ofstream(path) << "1000\n";
        RecordingSyncCalls calls;
        calls.failing = c.failing;
        SerialNumberFile file(path, 1, 1, calls);
        uint64_t number = 0;
        std::string error;
        EXPECT_FALSE(file.Reserve(UINT64_MAX, number, error)) << number;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_NE(error.find(std::strerror(EIO)), std::string::npos) << error;
        EXPECT_EQ(ReadAll(path), c.left);
        EXPECT_EQ(NamesIn(dir), (std::vector<std::string>{"serial", "serial.lock"})) << "no temporary file left";
    }
}

// What the run checks before the first chip: a file it can take its numbers
// from, or none yet. A named pipe is refused at once (without a writer a plain
// open would wait for ever), as is a device.
TEST(SerialNumberFile, CheckRefusesWhatIsNotARegularFileOfANumber)
{
    TestDirectory dir;
    std::ofstream(dir / "good") << "1000\n";
    std::ofstream(dir / "bad") << "many\n";
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string reason; // empty: accepted
    } cases[] = {
        {dir / "good", ""},
        {dir / "missing", ""},
        {dir / "bad", "does not hold a number"},
        {"/dev/null", "a character device, not a regular file"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(SerialNumberFile::Check(c.path, error), c.reason.empty()) << c.path << ": " << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // In a child, so that an open that waits for a writer fails the test
    // instead of holding it.
    std::string fifo = dir / "fifo";
    std::optional<int> refused = InChildAtMost(std::chrono::seconds(10), [&] {
        std::string error;
        bool checked = SerialNumberFile::Check(fifo, error);
        bool named = error == "--serial-file " + fifo + ": a named pipe, not a regular file";
        SerialNumberFile file(fifo, 1, 1);
        uint64_t number = 0;
        bool reserved = file.Reserve(UINT64_MAX, number, error);
        return !checked && named && !reserved && error.find("a named pipe") != std::string::npos ? 0 : 1;
    });
    EXPECT_EQ(refused, 0) << "nullopt: the open waited for a writer";
}

// A child reserving as fast as it can, reporting each number it got on a pipe,
// is killed at some point; the numbers it was given and those reserved after
// it are all different and follow each other without a hole.
TEST(SerialNumberFile, AKilledRunNeverGetsANumberHandedOutAgain)
{
    TestDirectory dir;
    std::string path = dir / "serial";
    uint64_t lastKnown = 0; // the highest number seen handed out so far
    for (int round = 0; round < 5; ++round) {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child leaves this branch only through _exit or the kill, so it never runs on into
        // the parent's checks or the test framework's cleanup.
        if (child == 0) {
            close(out[0]);
            SerialNumberFile file(path, 1, 1);
            for (;;) {
                uint64_t number = 0;
                std::string error;
                if (!file.Reserve(UINT64_MAX, number, error))
                    _exit(3);
                // A write this small to a pipe is atomic, so the kill can't leave half a number
                // for the parent to read.
                if (write(out[1], &number, sizeof number) != sizeof number)
                    _exit(4);
            }
        }
        // As long as the parent kept its own copy of the write end open, the read loop below would
        // never see the end of the data.
        close(out[1]);
        // The child gets 2, 5, 8, 11 and 14 ms in the five rounds, so the kill strikes at
        // different points of its work.
        usleep(static_cast<useconds_t>(2000 + 3000 * round));
        kill(child, SIGKILL);
        // The child is gone before the pipe is read, yet the numbers it wrote stay in the pipe
        // until they are fetched.
        waitpid(child, nullptr, 0);
        std::vector<uint64_t> given;
        uint64_t number = 0;
        while (read(out[0], &number, sizeof number) == sizeof number)
            given.push_back(number);
        close(out[0]);

        // This reservation must also get past a lock that the child may have held when it was
        // killed.
        SerialNumberFile after(path, 1, 1);
        std::string error;
        ASSERT_TRUE(after.Reserve(UINT64_MAX, number, error)) << error;
        // A child killed before it reported anything leaves the list empty, and the number
        // reserved at the end of the previous round is then still the highest known.
        uint64_t highest = given.empty() ? lastKnown : given.back();
        if (!given.empty()) {
            EXPECT_GT(given.front(), lastKnown) << "round " << round;
        }
        // If the child reported 40 last, the next number is 41, or 42 when 41 was stored but not
        // reported.
        EXPECT_GT(number, highest) << "round " << round;
        // The child may have been killed after a reservation was written and
        // before it reported it: that number is spent, at most one per kill.
        EXPECT_LE(number, highest + 2) << "round " << round;
        for (size_t i = 1; i < given.size(); ++i)
            EXPECT_EQ(given[i], given[i - 1] + 1);
        // The parent's own number is now the highest handed out, so the next child has to begin
        // above it.
        lastKnown = number;
    }
}

// Three processes and four threads of this one reserve from the same file.
TEST(SerialNumberFile, ConcurrentReserversGetEveryNumberOnce)
{
    TestDirectory dir;
    std::string path = dir / "serial";
    constexpr int Processes = 3, Threads = 4, Each = 40;
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    std::vector<pid_t> children;
    // The children are forked before any thread is started, because a fork copies only the calling
    // thread and could leave locks held by the others locked for good.
    for (int p = 0; p < Processes; ++p) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(out[0]);
            // Every process names the same start and step. Whoever comes first creates the file,
            // and the others go on from the number in it.
            SerialNumberFile file(path, 7, 3);
            for (int i = 0; i < Each; ++i) {
                uint64_t number = 0;
                std::string error;
                if (!file.Reserve(UINT64_MAX, number, error) || write(out[1], &number, sizeof number) != sizeof number)
                    _exit(3);
            }
            _exit(0);
        }
        children.push_back(child);
    }
    close(out[1]);
    // One object serves all four threads, so the reservations must be kept apart within an object
    // as well as between processes.
    SerialNumberFile shared(path, 7, 3);
    std::mutex mutex;
    std::vector<uint64_t> numbers;
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < Each; ++i) {
                uint64_t number = 0;
                std::string error;
                ASSERT_TRUE(shared.Reserve(UINT64_MAX, number, error)) << error;
                std::lock_guard lock(mutex);
                numbers.push_back(number);
            }
        });
    uint64_t number = 0;
    while (read(out[0], &number, sizeof number) == sizeof number)
        numbers.push_back(number);
    close(out[0]);
    for (std::thread& thread : threads)
        thread.join();
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    // Numbers arrive in any order, so they are sorted before they are compared with the sequence.
    std::sort(numbers.begin(), numbers.end());
    // (3 + 4) * 40 = 280 numbers. Sorted, the one at index i must be 7 + 3 * i, up to 7 + 3 * 279
    // = 844; a duplicate or a gap would shift those after it.
    ASSERT_EQ(numbers.size(), static_cast<size_t>((Processes + Threads) * Each));
    for (size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i], 7 + 3 * i) << "no duplicate, no gap";
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
