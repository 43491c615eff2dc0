// The PC speaker: every tone is recorded; the tone itself lasts its time on the clock.
#include "platform/Speaker.h"

#include "platform/Clock.h"

namespace {
std::vector<Tone>& ToneHistory()
{
    static std::vector<Tone> history;
    return history;
}
} // namespace

void Speaker::Play(int hz, uint32_t ms)
{
    ToneHistory().push_back(Tone{hz, ms});
    DelayMs(ms);
}

const std::vector<Tone>& Speaker::History() const
{
    return ToneHistory();
}

void Speaker::ClearHistory()
{
    ToneHistory().clear();
}

Speaker& TheSpeaker()
{
    static Speaker speaker;
    return speaker;
}
