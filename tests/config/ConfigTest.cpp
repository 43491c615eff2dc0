// VEL52.CFG: the 94-byte record, missing, short, long and damaged files, and
// saves that fail.
#include "config/Config.h"
#include "tests/support/ScratchWorkingDirectory.h"
#include "tests/support/ScriptedUser.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <vector>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// Checks how the settings record travels between the global Config and the file ConfigFileName.
// The tests put raw bytes on disk through WriteFile, call the load, save or read functions, then
// compare Config, the bytes left on disk and the messages collected by user. Config is shared by
// the whole process, so SetUp blanks it before each test. ConfigFileName is opened relative to the
// working directory, which scratch supplies, so a test starts with no file there.
class ConfigFile : public ::testing::Test {
protected:
    void SetUp() override { Config = ConfigRecord{}; }

    static void WriteFile(const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(ConfigFileName, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A missing file gives an empty vector, not an error, so a comparison with expected bytes
    // fails plainly.
    static std::vector<uint8_t> FileBytes()
    {
        std::ifstream in(ConfigFileName, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // SetConfigDefaults fills the global Config, so the current value is put aside and restored
    // afterwards. A test can therefore call this between a load and its checks on Config. The
    // processor name stays empty here.
    static std::vector<uint8_t> DefaultFile()
    {
        ConfigRecord defaults;
        ConfigRecord saved = Config;
        Config = ConfigRecord{};
        SetConfigDefaults();
        defaults = Config;
        Config = saved;
        auto bytes = EncodeConfig(defaults);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
    // A valid record that differs from the defaults in port (1, not 2), masks, device code and
    // flags, so a test can tell a loaded record from a replaced one.
    static std::vector<uint8_t> Record(uint8_t port = 1)
    {
        ConfigRecord record;
        record.KeepProcessor = false;
        record.ManufacturerCode = 0x1E;
        record.DeviceCode = 0x21;
        record.ProcessorName = "AT89C2051";
        record.ComPort = port;
        record.BinaryMask = "*.img";
        record.HexMask = "*.ihx";
        record.CheckLine = true;
        auto bytes = EncodeConfig(record);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }

    testsupport::ScratchWorkingDirectory scratch{"vel52-config"};
    ScriptedUser user;
};

TEST_F(ConfigFile, TheFirstStartWritesTheDefaultsByteForByte)
{
    EXPECT_FALSE(LoadConfig());
    Config.ProcessorName = "AT89C51"; // what the start-up names the default processor
    EXPECT_TRUE(SaveConfig());
    // Texts are a length byte followed by a fixed field padded with zeros: the name has its length
    // at 5 and 40 bytes from 6, so the port falls at 46. The masks have lengths at 50 and 71 with
    // 20 bytes each, which puts the last two flags at 92 and 93.
    std::vector<uint8_t> expected(94, 0);
    expected[0] = 1;
    expected[1] = 0x1E;
    expected[3] = 0x51;
    expected[5] = 7;
    std::copy_n("AT89C51", 7, expected.begin() + 6);
    expected[46] = 2;
    expected[47] = 1;
    expected[48] = 0;
    expected[49] = 1;
    expected[50] = 5;
    std::copy_n("*.bin", 5, expected.begin() + 51);
    expected[71] = 5;
    std::copy_n("*.hex", 5, expected.begin() + 72);
    expected[92] = 1;
    expected[93] = 0;
    EXPECT_EQ(FileBytes(), expected);
}

TEST_F(ConfigFile, AMissingOrEmptyFileIsReplacedByDefaults)
{
    EXPECT_FALSE(LoadConfig());
    EXPECT_EQ(FileBytes(), DefaultFile());
    EXPECT_EQ(Config.ProcessorName, "") << "the name stays empty until the start-up sets it";
    WriteFile({});
    EXPECT_FALSE(LoadConfig());
    EXPECT_EQ(FileBytes().size(), 94u);
}

TEST_F(ConfigFile, AShortFileIsReplacedByDefaults)
{
    std::vector<uint8_t> record = Record();
    // One byte less than a full record, the closest length that must be refused.
    record.resize(93);
    WriteFile(record);
    EXPECT_FALSE(LoadConfig());
    EXPECT_EQ(Config.ComPort, 2);
    EXPECT_EQ(Config.ProcessorName, "") << "nothing of the short record is kept";
    EXPECT_EQ(FileBytes(), DefaultFile());
}

TEST_F(ConfigFile, ALongFileIsReadForItsFirstRecord)
{
    std::vector<uint8_t> record = Record();
    record.resize(200, 0xAA);
    WriteFile(record);
    EXPECT_TRUE(LoadConfig());
    EXPECT_EQ(Config.ProcessorName, "AT89C2051");
    EXPECT_EQ(Config.DeviceCode, 0x21);
    EXPECT_EQ(Config.ComPort, 1);
    EXPECT_EQ(Config.HexMask, "*.ihx");
    EXPECT_TRUE(Config.CheckLine);
    EXPECT_FALSE(Config.KeepProcessor);
    EXPECT_EQ(FileBytes().size(), 200u) << "loading does not rewrite a good file";
    EXPECT_TRUE(SaveConfig());
    EXPECT_EQ(FileBytes(), Record()) << "the extra bytes go at the next save";
}

TEST_F(ConfigFile, FieldsOutOfRangeMakeTheFileDamaged)
{
    // Each case spoils one byte of an otherwise valid record, so a refusal can only come from that
    // field. The lengths 41 and 21 are one above what the fields hold.
    struct Case {
        const char* name;
        size_t offset;
        uint8_t value;
    } cases[] = {
        {"port 0", 46, 0},
        {"port 3", 46, 3},
        {"port FF", 46, 0xFF},
        {"name of 41", 5, 41},
        {"binary mask of 21", 50, 21},
        {"hex mask of 255", 71, 255},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> record = Record();
        record[c.offset] = c.value;
        WriteFile(record);
        // Drops what the previous case loaded, so its defaults cannot pass for this case's.
        Config = ConfigRecord{};
        EXPECT_FALSE(LoadConfig()) << c.name;
        EXPECT_EQ(FileBytes(), DefaultFile()) << c.name;
        EXPECT_EQ(Config.ComPort, 2) << c.name;
    }
    std::vector<uint8_t> full = Record(2);
    // Only the length bytes grow, from 9 to 40 and from 5 to 20. The padding after the text then
    // counts as part of it, which is why just the sizes are checked.
    full[5] = 40; // names and masks of exactly their capacity are fine
    full[50] = 20;
    WriteFile(full);
    EXPECT_TRUE(LoadConfig());
    EXPECT_EQ(Config.ProcessorName.size(), 40u);
    EXPECT_EQ(Config.BinaryMask.size(), 20u);
}

TEST_F(ConfigFile, EncodingAndDecodingKeepEveryField)
{
    ConfigRecord record;
    record.KeepProcessor = true;
    record.ManufacturerCode = 0xABCD;
    record.DeviceCode = 0x1234;
    // The literal is split because a hex escape takes every hex digit that follows: joined, the e
    // of "esk" would become part of \x80. The explicit length covers all 11 bytes.
    record.ProcessorName = std::string("\x80"
                                       "esk\xA0 verze",
                                       11); // Kamenický bytes
    record.ComPort = 1;
    record.BufferAlwaysShown = false;
    record.MenuOnAlt = true;
    record.KeepMasks = false;
    record.BinaryMask = "data*.bin";
    record.HexMask = "";
    record.MouseFaster = false;
    record.CheckLine = true;
    auto bytes = EncodeConfig(record);
    EXPECT_EQ(bytes[1], 0xCD) << "little-endian";
    EXPECT_EQ(bytes[2], 0xAB);
    ConfigRecord back;
    ASSERT_TRUE(DecodeConfig(bytes, back));
    EXPECT_EQ(back, record);
    EXPECT_FALSE(DecodeConfig(std::span<const uint8_t>(bytes.data(), 93), back));
}

TEST_F(ConfigFile, AFailedSaveLeavesTheOldFileAndSaysSo)
{
    WriteFile(Record(1));
    ASSERT_TRUE(LoadConfig());
    Config.ComPort = 2;
    // A file size limit below one record makes every write of the new file fail.
    struct sigaction ignore {
    }, previous{};
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that SaveConfig can report.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit drops, to 40 of the 94 bytes needed. The hard limit stays, so the old
    // value can be set again without privileges.
    small.rlim_cur = 40;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked only after the limit and the signal handler are back, so a
    // failing check cannot leave either changed for later tests or cut short the test's own
    // output.
    bool result = SaveConfig();
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_FALSE(result);
    EXPECT_EQ(FileBytes(), Record(1));
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].text, "Nelze zapsat Config");
    EXPECT_EQ(user.messages[0].flags, MfWarningOK);
    EXPECT_EQ(Config.ComPort, 2) << "the setting stays in memory";
    std::vector<std::string> leftovers;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        leftovers.push_back(entry.path().filename().string());
    EXPECT_EQ(leftovers, std::vector<std::string>{ConfigFileName}) << "no temporary file is left behind";
}

TEST_F(ConfigFile, AConfigurationThatCannotBeCreatedIsKeptInMemory)
{
    // A directory under the file's name can neither be read as a record nor be replaced by a
    // regular file, so both the load and the writing of defaults fail.
    std::filesystem::create_directory(ConfigFileName);
    EXPECT_FALSE(LoadConfig());
    EXPECT_EQ(Config.ComPort, 2);
    EXPECT_EQ(user.MessageTexts(), std::vector<std::string>{"Nelze zapsat Config"});
}

} // namespace

// vel52-cli reads the configured port without ever writing the file.
TEST_F(ConfigFile, ReadingAloneNeitherWritesNorChangesTheRecordOnFailure)
{
    ConfigRecord record;
    // A marker: if a failed read filled in even part of the caller's record, this text could be
    // lost.
    record.HexMask = "kept";
    EXPECT_FALSE(ReadConfigFile(record));
    EXPECT_FALSE(std::filesystem::exists(ConfigFileName)) << "a missing file stays missing";
    std::vector<uint8_t> damaged = Record();
    damaged[46] = 3; // no COM3
    WriteFile(damaged);
    EXPECT_FALSE(ReadConfigFile(record));
    EXPECT_EQ(record.HexMask, "kept");
    EXPECT_EQ(FileBytes(), damaged) << "a damaged file is left alone";
    WriteFile(Record(1));
    ASSERT_TRUE(ReadConfigFile(record));
    EXPECT_EQ(record.ComPort, 1);
    EXPECT_EQ(Config, ConfigRecord{}) << "the settings of the run are not touched";
}

} // namespace VEL52_UNIT
} // namespace
