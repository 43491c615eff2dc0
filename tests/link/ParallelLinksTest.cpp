// Two link contexts at once, each on a thread of its own with a simulator of its
// own: nothing one operation carries (port, line, driver, user, processor,
// buffer) may be shared with the other.
#include "tests/link/LinkFixture.h"

#include "link/ChipOperations.h"
#include "link/LinkContext.h"
#include "platform/SerialDevice.h"

#include <thread>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

const std::string SimulatorPath = VEL52_BINARY_DIR "/vel52-sim";

struct ParallelRun {
    explicit ParallelRun(const char* chipName, uint8_t seed) : chip(chipName)
    {
        UseLinkTexts(user);
        for (size_t i = 0; i < buffer.size(); ++i)
            buffer[i] = static_cast<uint8_t>(i * seed + seed);
    }

    // Programs the buffer into its simulator and reads the chip back.
    void Work()
    {
        LinkContext link(buffer, &user);
        link.Chip.Select(*FindProcessorType(chip));
        opened = link.Line.Open(SerialDevice::StartSimulator(SimulatorPath, {"--fast", "--chip", chip}));
        if (!opened)
            return;
        programmed = ProgramProcessor(link);
        readBack.assign(static_cast<size_t>(link.Chip.FlashSize()), 0);
        read = ReadProcessor(link, readBack);
    }

    std::string chip;
    ScriptedUser user{false}; // not installed: this run's own user
    BufferImage buffer{};
    std::vector<uint8_t> readBack;
    bool opened = false;
    bool programmed = false;
    bool read = false;
};

TEST(ParallelLinks, TwoContextsProgramAndReadTwoSimulatorsAtTheSameTime)
{
    ParallelRun small("AT89C2051", 7);
    ParallelRun large("AT89C51", 13);
    std::thread first([&small] { small.Work(); });
    std::thread second([&large] { large.Work(); });
    first.join();
    second.join();
    for (const ParallelRun* run : {&small, &large}) {
        SCOPED_TRACE(run->chip);
        ASSERT_TRUE(run->opened);
        EXPECT_TRUE(run->programmed);
        EXPECT_TRUE(run->read);
        EXPECT_TRUE(std::equal(run->readBack.begin(), run->readBack.end(), run->buffer.begin()))
            << "each chip holds its own buffer";
        EXPECT_TRUE(run->user.messages.empty()) << "no question, no message";
    }
    EXPECT_EQ(small.readBack.size(), 2048u);
    EXPECT_EQ(large.readBack.size(), 4096u);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
