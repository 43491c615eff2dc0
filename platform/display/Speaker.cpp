// The PC speaker: a square wave through SDL audio. Every tone is recorded; its time
// passes on the program's clock (so a virtual clock makes beeps instant in tests).
// The audio device opens with the first tone and closes again after a few quiet
// seconds, so an idle program keeps no audio stream running.
#include "platform/display/Speaker.h"

#include "platform/Clock.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
constexpr int SampleRate = 44100;
constexpr int16_t Amplitude = 2500; // a speaker beep, not a siren
constexpr auto QuietBeforeClose = std::chrono::seconds(3);
} // namespace

struct Speaker::Impl {
    std::vector<Tone> History;

    std::mutex Lock;
    std::condition_variable Changed;
    bool Enabled = false;
    bool AudioFailed = false; // an audio device would not open: stay silent
    bool SubsystemReady = false;
    SDL_AudioDeviceID Device = 0;
    std::atomic<int> Hz{0};
    uint32_t Phase = 0; // the audio thread's position in the wave, in samples * Hz
    std::chrono::steady_clock::time_point LastTone{};
    std::thread Closer;
    bool Stopping = false;

    static void Fill(void* self, Uint8* stream, int length)
    {
        static_cast<Impl*>(self)->Generate(reinterpret_cast<int16_t*>(stream), length / 2);
    }

    void Generate(int16_t* samples, int count)
    {
        int hz = Hz.load();
        for (int i = 0; i < count; ++i) {
            if (hz <= 0) {
                samples[i] = 0;
                continue;
            }
            // Phase runs over one period: SampleRate units; a half is high, a half low.
            Phase = (Phase + static_cast<uint32_t>(hz)) % SampleRate;
            samples[i] = Phase < SampleRate / 2 ? Amplitude : static_cast<int16_t>(-Amplitude);
        }
    }

    bool OpenLocked()
    {
        if (Device)
            return true;
        if (AudioFailed)
            return false;
        if (!SubsystemReady) {
            SubsystemReady = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
            if (!SubsystemReady) {
                AudioFailed = true;
                return false;
            }
        }
        SDL_AudioSpec wanted{};
        wanted.freq = SampleRate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 1;
        wanted.samples = 512;
        wanted.callback = &Impl::Fill;
        wanted.userdata = this;
        Device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        if (!Device) {
            AudioFailed = true;
            return false;
        }
        SDL_PauseAudioDevice(Device, 0);
        if (!Closer.joinable())
            Closer = std::thread([this] { CloseWhenQuiet(); });
        return true;
    }

    void CloseLocked()
    {
        if (Device) {
            SDL_CloseAudioDevice(Device);
            Device = 0;
        }
    }

    void CloseWhenQuiet()
    {
        std::unique_lock lock(Lock);
        while (!Stopping) {
            if (Device && Hz.load() == 0 && std::chrono::steady_clock::now() - LastTone >= QuietBeforeClose)
                CloseLocked();
            if (Device)
                Changed.wait_for(lock, QuietBeforeClose);
            else
                Changed.wait(lock);
        }
    }

    void Disable()
    {
        {
            std::lock_guard lock(Lock);
            Enabled = false;
            Stopping = true;
            CloseLocked();
        }
        Changed.notify_all();
        if (Closer.joinable())
            Closer.join();
        std::lock_guard lock(Lock);
        Stopping = false;
        if (SubsystemReady) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            SubsystemReady = false;
        }
    }
};

Speaker::Speaker() : impl_(std::make_unique<Impl>()) {}

Speaker::~Speaker()
{
    impl_->Disable();
}

void Speaker::Play(int hz, uint32_t ms)
{
    impl_->History.push_back(Tone{hz, ms});
    bool sounding = false;
    {
        std::lock_guard lock(impl_->Lock);
        if (impl_->Enabled && hz > 0 && ms > 0 && impl_->OpenLocked()) {
            impl_->Hz.store(hz);
            sounding = true;
        }
    }
    DelayMs(ms);
    if (sounding) {
        std::lock_guard lock(impl_->Lock);
        impl_->Hz.store(0);
        impl_->LastTone = std::chrono::steady_clock::now();
        impl_->Changed.notify_all();
    }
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
    if (!enable) {
        impl_->Disable();
        return;
    }
    std::lock_guard lock(impl_->Lock);
    impl_->Enabled = true;
    impl_->AudioFailed = false;
}

bool Speaker::AudioOpen() const
{
    std::lock_guard lock(impl_->Lock);
    return impl_->Device != 0;
}

Speaker& TheSpeaker()
{
    static Speaker speaker;
    return speaker;
}
