// Raw binary loads and saves of buffer ranges.
#include "buffer/BinaryFile.h"
#include "buffer/Buffer.h"
#include "tests/buffer/BufferTestSupport.h"
#include "tests/support/ScriptedUser.h"

#include <gtest/gtest.h>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// Drives LoadBinary and SaveBinary on real files in a scratch directory and compares the buffer,
// the file contents and the reported messages with exact expectations. The loads and saves work on
// the shared TheBuffer(), which the fixture's base fills with 0xFF before each test, so a byte
// that was not loaded still reads 0xFF. What the calls report through User() is read back from the
// fixture's user. Pattern supplies test data that takes 256 different values before it repeats:
// index 0 gives 11 and index 7 gives 14 (270 - 256).
std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 37 + 11);
    return bytes;
}

class BinaryFileTest : public ScratchDirTest {
protected:
    // GoogleTest builds a new fixture for each test, so messages from one test cannot reach the
    // next.
    ScriptedUser user;
};

TEST_F(BinaryFileTest, LongFileAt1000LoadsWhatFitsBeforeTheEnd)
{
    std::string data = Pattern(10000);
    WriteWholeFile(Path("BIG.BIN"), data);
    ASSERT_TRUE(LoadBinary(Path("BIG.BIN"), 0x1000, TheBuffer(), User()));
    const BufferImage& b = TheBuffer();
    // Addresses below the start must keep their erased value. From 0x1000 there is room for 0x2000
    // - 0x1000 = 4096 of the 10000 bytes; the rest is dropped without a message, and the load
    // still succeeds.
    for (size_t a = 0; a < 0x1000; ++a)
        ASSERT_EQ(b[a], 0xFF) << a;
    for (size_t a = 0x1000; a < 0x2000; ++a)
        ASSERT_EQ(b[a], static_cast<uint8_t>(data[a - 0x1000])) << a;
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(BinaryFileTest, ShortFileAtZeroChangesOnlyItsBytes)
{
    std::string data = Pattern(100);
    WriteWholeFile(Path("SMALL.BIN"), data);
    // A fill other than 0xFF shows that a load leaves the remaining bytes alone; a loader that
    // erased the buffer first would fail here.
    TheBuffer().fill(0x5A);
    ASSERT_TRUE(LoadBinary(Path("SMALL.BIN"), 0, TheBuffer(), User()));
    for (size_t a = 0; a < 100; ++a)
        ASSERT_EQ(TheBuffer()[a], static_cast<uint8_t>(data[a]));
    for (size_t a = 100; a < BufferSize; ++a)
        ASSERT_EQ(TheBuffer()[a], 0x5A) << a;
}

TEST_F(BinaryFileTest, LoadAtTheLastAddressTakesOneByte)
{
    WriteWholeFile(Path("X.BIN"), "AB");
    // 0x1FFF is the last valid address, so 'A' fits and 'B' is dropped.
    ASSERT_TRUE(LoadBinary(Path("X.BIN"), 0x1FFF, TheBuffer(), User()));
    EXPECT_EQ(TheBuffer()[0x1FFF], 'A');
    EXPECT_EQ(TheBuffer()[0x1FFE], 0xFF);
}

TEST_F(BinaryFileTest, EmptyFileLoadsNothing)
{
    WriteWholeFile(Path("EMPTY.BIN"), "");
    ASSERT_TRUE(LoadBinary(Path("EMPTY.BIN"), 0, TheBuffer(), User()));
    EXPECT_EQ(TheBuffer()[0], 0xFF);
}

TEST_F(BinaryFileTest, UnreadableFileShowsTheMessageAndLeavesTheBuffer)
{
    std::filesystem::create_directory(Path("DIR.BIN"));
    // One path does not exist and the other exists but is a directory. Both must give the same
    // message, and the record is cleared so that one message is counted per name.
    for (const std::string& name : {Path("NONE.BIN"), Path("DIR.BIN")}) {
        user.ClearRecord();
        EXPECT_FALSE(LoadBinary(name, 0, TheBuffer(), User())) << name;
        ASSERT_EQ(user.messages.size(), 1u) << name;
        EXPECT_EQ(user.messages[0].text, user.Text(13058));
        EXPECT_EQ(user.messages[0].flags, MfErrorOK);
    }
    EXPECT_EQ(TheBuffer()[0], 0xFF);
}

TEST_F(BinaryFileTest, StartOutsideTheBufferIsRefusedBeforeOpening)
{
    WriteWholeFile(Path("X.BIN"), "data");
    // 0x2000 is the first address past the end, and -1 catches a check that tests only the upper
    // bound.
    for (int start : {0x2000, 0xFFFF, -1}) {
        user.ClearRecord();
        EXPECT_FALSE(LoadBinary(Path("X.BIN"), start, TheBuffer(), User())) << start;
        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_EQ(user.messages[0].flags, MfErrorOK);
        EXPECT_NE(user.messages[0].text, user.Text(13058)); // our own reason, not a read failure
    }
    // A missing file gives the same refusal: it is never opened.
    user.ClearRecord();
    EXPECT_FALSE(LoadBinary(Path("NONE.BIN"), 0x2000, TheBuffer(), User()));
    EXPECT_NE(user.messages.at(0).text, user.Text(13058));
}

TEST_F(BinaryFileTest, SaveWritesExactlyTheRange)
{
    // Mixing in the high byte makes equal offsets in different 256-byte pages differ: 0x0023 holds
    // 0x23 but 0x0123 holds 0x22, so a save from the wrong page shows.
    for (size_t i = 0; i < BufferSize; ++i)
        TheBuffer()[i] = static_cast<uint8_t>(i ^ (i >> 8));
    // Both ends of the range are inclusive: first equal to last saves one byte, and 0 to 0x1FFF
    // saves 8192.
    ASSERT_TRUE(SaveBinary(Path("ONE.BIN"), 0x0123, 0x0123, TheBuffer(), User()));
    EXPECT_EQ(ReadWholeFile(Path("ONE.BIN")), std::string(1, static_cast<char>(TheBuffer()[0x123])));
    ASSERT_TRUE(SaveBinary(Path("ALL.BIN"), 0, 0x1FFF, TheBuffer(), User()));
    std::string all = ReadWholeFile(Path("ALL.BIN"));
    ASSERT_EQ(all.size(), 8192u);
    EXPECT_EQ(all, std::string(reinterpret_cast<const char*>(TheBuffer().data()), 8192));
    ASSERT_TRUE(SaveBinary(Path("LAST.BIN"), 0x1FFF, 0x1FFF, TheBuffer(), User()));
    EXPECT_EQ(ReadWholeFile(Path("LAST.BIN")).size(), 1u);
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(BinaryFileTest, SaveReplacesAnExistingFile)
{
    // The old file is longer than the 16 bytes saved, so any leftover tail would show. The
    // directory listing also proves that no temporary file stays behind.
    WriteWholeFile(Path("OLD.BIN"), std::string(20000, 'x'));
    ASSERT_TRUE(SaveBinary(Path("OLD.BIN"), 0, 15, TheBuffer(), User()));
    EXPECT_EQ(ReadWholeFile(Path("OLD.BIN")), std::string(16, '\xFF'));
    EXPECT_EQ(Names(), std::vector<std::string>{"OLD.BIN"});
}

TEST_F(BinaryFileTest, SaveRangeOutsideTheBufferIsRefusedBeforeWriting)
{
    WriteWholeFile(Path("OLD.BIN"), "old");
    struct Range {
        int first, last;
    };
    // In turn: an end one past the buffer, an end far outside, a reversed range, and a range
    // wholly outside. The old file must survive them all.
    for (Range r : {Range{0, 0x2000}, Range{0x1000, 0xFFFF}, Range{0x0100, 0x00FF}, Range{0x2000, 0x3000}}) {
        user.ClearRecord();
        EXPECT_FALSE(SaveBinary(Path("OLD.BIN"), r.first, r.last, TheBuffer(), User()));
        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_EQ(user.messages[0].flags, MfErrorOK);
    }
    EXPECT_EQ(ReadWholeFile(Path("OLD.BIN")), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"OLD.BIN"});
}

TEST_F(BinaryFileTest, NamesKeepTheirCase)
{
    ASSERT_TRUE(SaveBinary(Path("Mixed.Bin"), 0, 0, TheBuffer(), User()));
    EXPECT_EQ(Names(), std::vector<std::string>{"Mixed.Bin"});
    ASSERT_TRUE(LoadBinary(Path("Mixed.Bin"), 0, TheBuffer(), User()));
    // This needs a case-sensitive file system, where MIXED.BIN is a different name that does not
    // exist.
    EXPECT_FALSE(LoadBinary(Path("MIXED.BIN"), 0, TheBuffer(), User()));
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
