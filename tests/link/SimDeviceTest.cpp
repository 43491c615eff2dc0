// The programmer simulator inside the program (the browser edition's COM1): its
// options, a whole chip read through the line's default opener, and the line's
// pace and the programming time on the program's clock.
#include "tests/link/LinkFixture.h"

#include "link/ChipOperations.h"
#include "link/Protocol.h"
#include "tools/sim/SimDevice.h"

#include <cstdlib>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

TEST(SimDeviceOptions, TakesTheSimulatorsWordsAndNamesTheWrongOne)
{
    struct Case {
        std::vector<std::string> words;
        bool accepted;
        std::string wrong;
    };
    const Case cases[] = {
        {{}, true, ""},
        {{"--chip", "at89c2051", "--fast"}, true, ""},
        {{"--blank", "--program-ms", "0", "--erase-ms", "40"}, true, ""},
        {{"--chip", "AT89C55"}, false, "--chip AT89C55"},
        {{"--chip"}, false, "--chip"},
        {{"--program-ms", "-1"}, false, "--program-ms -1"},
        {{"--log", "x"}, false, "--log x"},
    };
    for (const Case& c : cases) {
        std::string wrong;
        const auto options = SimDevice::ParseOptions(c.words, wrong);
        EXPECT_EQ(options.has_value(), c.accepted) << testing::PrintToString(c.words);
        EXPECT_EQ(wrong, c.wrong) << testing::PrintToString(c.words);
    }
    std::string wrong;
    EXPECT_EQ(SimDevice::ParseOptions({"--chip", "AT89LV52"}, wrong)->Chip, FindSimChip("AT89LV52"));
    EXPECT_EQ(SimDevice::Start({"--vpp", "5"}).Error, SerialOpenError::Failed);
}

// COM1 = "sim" with the simulator played in the program, as the page has it.
class SimDeviceLinkTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        link.Line.SetDeviceOpener(nullptr);
        setenv("VEL52_COM1", "sim", 1);
        setenv("VEL52_SIM_ARGS", "--chip AT89C2051", 1);
        SerialDevice::SetInProcessSimulator([this](const std::vector<std::string>& words) {
            SerialOpenResult opened = SimDevice::Start(words);
            if (auto* device = dynamic_cast<SimDevice*>(opened.Device.get())) {
                std::vector<uint8_t>& memory = device->Programmer().Memory();
                for (size_t i = 0; i < memory.size(); ++i)
                    memory[i] = static_cast<uint8_t>(i * 7 + 3);
                chip = device;
            }
            return opened;
        });
        SelectProcessor("AT89C2051");
    }
    void TearDown() override
    {
        SerialDevice::SetInProcessSimulator(nullptr);
        unsetenv("VEL52_COM1");
        unsetenv("VEL52_SIM_ARGS");
        LinkTest::TearDown();
    }

    SimDevice* chip = nullptr;
};

TEST_F(SimDeviceLinkTest, ReadsTheWholeChipAtTheLinesPace)
{
    std::vector<uint8_t> area(2048, 0);
    const uint64_t start = clock.NowMs();
    ASSERT_TRUE(ReadProcessor(link, area));
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(area, chip->Programmer().Memory());
    // 32 read replies of 140 characters alone take 32 * 140 * 10 / 19200 s.
    EXPECT_GE(clock.NowMs() - start, 32u * 140 * 10 * 1000 / 19200);
}

TEST(SimDevice, RepliesAfterTheLineEndAndTheProgrammingTime)
{
    VirtualClock clock;
    SetClock(&clock);
    SimDevice device(SimDevice::Options{FindSimChip("AT89C2051"), false, 15, 20});
    const std::string command = FrameCommand("OW020000" + std::string(128, 'F')) + "\r\n";
    const uint64_t start = clock.NowMs();
    device.Write(reinterpret_cast<const uint8_t*>(command.data()), command.size());
    uint8_t reply[64] = {};
    EXPECT_EQ(device.Read(reply, sizeof reply), 0u); // nothing before the command is in
    ASSERT_EQ(device.Wait(false, start + 1000), SerialDevice::WaitResult::Ready);
    const size_t got = device.Read(reply, sizeof reply);
    SetClock(nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(reply), got).substr(0, 2), "IO");
    EXPECT_EQ(reply[got - 1], '\n');
    // In: the command's characters; then 15 ms of programming; out: the reply's.
    const uint64_t lineMs = (command.size() + got) * 10 * 1000 / 19200;
    EXPECT_GE(clock.NowMs() - start, lineMs + 15);
    EXPECT_LE(clock.NowMs() - start, lineMs + 15 + 3);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
