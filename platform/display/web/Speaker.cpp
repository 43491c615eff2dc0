// The PC speaker in the browser: a square wave through the page's Web Audio (the
// page opens it at the first user gesture, as browsers allow). Every tone is
// recorded; its time passes on the program's clock, as in the native program.
#include "platform/display/Speaker.h"

#include "platform/Clock.h"

#include <emscripten.h>

EM_JS(void, vel52_tone, (int hz), { Module.vel52.tone(hz); });

struct Speaker::Impl {
    std::vector<Tone> History;
    bool Enabled = false;
};

Speaker::Speaker() : impl_(std::make_unique<Impl>()) {}

Speaker::~Speaker() = default;

void Speaker::Play(int hz, uint32_t ms)
{
    impl_->History.push_back(Tone{hz, ms});
    const bool sounding = impl_->Enabled && hz > 0 && ms > 0;
    if (sounding)
        vel52_tone(hz);
    DelayMs(ms);
    if (sounding)
        vel52_tone(0);
}

const std::vector<Tone>& Speaker::History() const
{
    return impl_->History;
}

void Speaker::ClearHistory()
{
    impl_->History.clear();
}

void Speaker::EnableAudio(bool enable)
{
    impl_->Enabled = enable;
}

bool Speaker::AudioOpen() const
{
    return impl_->Enabled;
}

Speaker& TheSpeaker()
{
    static Speaker speaker;
    return speaker;
}
