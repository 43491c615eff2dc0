// The beep patterns: every tone sounds, then the speaker falls silent.
#include "platform/display/Beep.h"

#include "platform/display/Speaker.h"

#include <cstdint>
#include <initializer_list>

namespace {

struct BeepTone {
    int Hz;
    uint32_t Ms;
};

void Sound(std::initializer_list<BeepTone> tones)
{
    for (const BeepTone& tone : tones)
        TheSpeaker().Play(tone.Hz, tone.Ms);
}

// The beep switch is on for the whole run.
constexpr bool BeepSwitch = true;

} // namespace

void Beep(int kind)
{
    if (!BeepSwitch)
        return;
    switch (kind) {
    case 0: Sound({{1200, 50}, {900, 50}, {600, 50}}); break;
    case 1: Sound({{600, 50}, {900, 50}, {1200, 50}}); break;
    case 3: Sound({{800, 100}}); break;
    case 4: Sound({{1200, 3}}); break;
    case 5:
        for (int i = 0; i < 5; ++i)
            Beep(1);
        break;
    default: // kind 2 and unknown kinds are silent
        break;
    }
}
