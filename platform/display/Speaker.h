// The PC speaker: square-wave tones through SDL audio, silent in headless mode.
// Every tone asked for is recorded, so tests can observe beeps.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct Tone {
    int Hz;
    uint32_t Ms;
};

class Speaker {
public:
    Speaker();
    ~Speaker();
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;

    void Play(int hz, uint32_t ms); // sounds the tone, then silence; blocks for ms
    const std::vector<Tone>& History() const;
    void ClearHistory();
    // Tones are heard only while audio is enabled (the window display enables it)
    // and an audio device opens; otherwise they are silent but still take their time.
    void EnableAudio(bool enable);
    bool AudioOpen() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

Speaker& TheSpeaker();
