// Whole-file reading: every size around the 64 KB read step comes back byte for
// byte from a regular file and from a pipe, a longer file is refused or cut as
// asked, and what is no regular file is refused unless pipes are taken.
#include "platform/WholeFile.h"
#include "platform/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// Writes known bytes to files and pipes and compares what the whole-file reader brings back. The
// contents follow from the size alone, so a test builds the expected text anew instead of keeping
// it. The limits and the kinds of file accepted travel in one options value, which a small helper
// fills for each call.
std::string Pattern(size_t size)
{
    std::string text(size, '\0');
    // The second term keeps blocks apart: i * 7 alone repeats every 256 bytes, so a 64 KB block
    // read twice or left out could go unseen. With i / 251 added, byte 0 is 0 and byte 65536 is 5.
    for (size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return text;
}

WholeFileRead Limit(size_t bytes, bool frontOnly = false, bool pipes = false)
{
    WholeFileRead how;
    how.MaxBytes = bytes;
    how.FrontOnly = frontOnly;
    how.AcceptPipes = pipes;
    return how;
}

// Nothing, one byte, one below, at and above the 65536-byte step, and a size that needs a fourth
// step, as three make 196608.
constexpr size_t Sizes[] = {0, 1, 65535, 65536, 65537, 200000};

TEST(WholeFile, RegularFilesOfEverySizeAroundTheReadStep)
{
    ScratchDirectory scratch("vel52-wholefile");
    ASSERT_TRUE(scratch.Valid());
    for (size_t size : Sizes) {
        const std::string name = scratch.File("f" + std::to_string(size));
        std::ofstream(name, std::ios::binary) << Pattern(size);
        // The old text has to be replaced, not added to; with size 0 the result must be empty.
        std::string read = "stale";
        ASSERT_EQ(ReadWholeFile(name, Limit(1 << 20), read), WholeFileStatus::Read) << size;
        // Compared as a truth value, so a failure prints the two sizes and not up to 200000 bytes.
        EXPECT_TRUE(read == Pattern(size)) << size << " bytes came back as " << read.size();
    }
}

TEST(WholeFile, APipeIsReadToItsEndAcrossTheReadSteps)
{
    for (size_t size : Sizes) {
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        // A pipe holds only a limited amount, so writing 200000 bytes on the reading thread would
        // block for ever. The writer closes its end when done, which is what gives the reader its
        // end of file.
        std::thread writer([&] {
            const std::string text = Pattern(size);
            for (size_t done = 0; done < text.size();) {
                // One write may take only part of the text, so the loop goes on from what was
                // taken.
                ssize_t n = ::write(ends[1], text.data() + done, text.size() - done);
                if (n <= 0)
                    break;
                done += static_cast<size_t>(n);
            }
            ::close(ends[1]);
        });
        std::string read;
        EXPECT_EQ(ReadWholeDescriptor(ends[0], Limit(1 << 20, false, true), read), WholeFileStatus::Read);
        // Joined before the read end is closed, since writing to a pipe with no reader raises
        // SIGPIPE. The thread also uses size and ends by reference, so it must finish within this
        // pass.
        writer.join();
        ::close(ends[0]);
        EXPECT_TRUE(read == Pattern(size)) << size << " bytes came back as " << read.size();
    }
}

TEST(WholeFile, TheLimitRefusesOrCutsAndOnlyRegularFilesAreRead)
{
    ScratchDirectory scratch("vel52-wholefile");
    ASSERT_TRUE(scratch.Valid());
    const std::string name = scratch.File("long");
    std::ofstream(name, std::ios::binary) << Pattern(70000);
    std::string read;
    // The limit is inclusive: 70000 bytes are refused at 69999 and read at 70000. A refusal leaves
    // the text empty, while cutting to the front counts as a success.
    EXPECT_EQ(ReadWholeFile(name, Limit(69999), read), WholeFileStatus::TooLarge);
    EXPECT_TRUE(read.empty());
    EXPECT_EQ(ReadWholeFile(name, Limit(70000), read), WholeFileStatus::Read);
    EXPECT_EQ(read.size(), 70000u);
    EXPECT_EQ(ReadWholeFile(name, Limit(100, true), read), WholeFileStatus::Read);
    EXPECT_TRUE(read == Pattern(100));

    EXPECT_EQ(ReadWholeFile(scratch.Path(), Limit(100), read), WholeFileStatus::NotRegular);
    const std::string fifo = scratch.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Nobody has the pipe open for writing, so an ordinary blocking open would hang here; the
    // refusal has to come without waiting.
    EXPECT_EQ(ReadWholeFile(fifo, Limit(100), read), WholeFileStatus::NotRegular);
    EXPECT_EQ(ReadWholeFile(scratch.File("missing"), Limit(100), read), WholeFileStatus::CannotOpen);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
