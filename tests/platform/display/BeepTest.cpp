// The beep patterns: the tones of each kind, and the time they take.
#include "platform/display/Beep.h"
#include "platform/Clock.h"
#include "platform/display/Speaker.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// Plays each beep kind and compares the speaker's record of tones with a table. A virtual clock
// stands in for the real one, so the length of a beep is read from how far that clock moved. The
// speaker's history is shared by the whole process and has to be cleared before each kind.
class BeepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetClock(&clock);
        TheSpeaker().ClearHistory();
    }
    void TearDown() override { SetClock(nullptr); }
    static std::vector<std::pair<int, uint32_t>> Heard()
    {
        std::vector<std::pair<int, uint32_t>> tones;
        for (const Tone& t : TheSpeaker().History())
            tones.emplace_back(t.Hz, t.Ms);
        return tones;
    }
    VirtualClock clock;
};

TEST_F(BeepTest, EachKindSoundsItsTones)
{
    using Tones = std::vector<std::pair<int, uint32_t>>;
    const Tones rising = {{600, 50}, {900, 50}, {1200, 50}};
    Tones five;
    // Kind 5 is the rising group of kind 1 five times over: 15 tones, 750 ms.
    for (int i = 0; i < 5; ++i)
        five.insert(five.end(), rising.begin(), rising.end());
    const std::pair<int, Tones> kinds[] = {
        {0, {{1200, 50}, {900, 50}, {600, 50}}}, {1, rising}, {2, {}}, {3, {{800, 100}}}, {4, {{1200, 3}}}, {5, five},
    };
    for (const auto& [kind, tones] : kinds) {
        TheSpeaker().ClearHistory();
        uint64_t before = clock.NowMs();
        Beep(kind);
        EXPECT_EQ(Heard(), tones) << "kind " << kind;
        uint64_t total = 0;
        for (const auto& tone : tones)
            total += tone.second;
        // The call has to last as long as its tones together: 150 ms for kind 0, and no time at
        // all for the silent kind 2.
        EXPECT_EQ(clock.NowMs() - before, total) << "kind " << kind << " lasts its tones";
    }
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
