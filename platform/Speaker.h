// The PC speaker: square-wave tones through SDL audio, silent in headless mode.
// Every tone asked for is recorded, so tests can observe beeps.
#pragma once

#include <cstdint>
#include <vector>

struct Tone {
    int Hz;
    uint32_t Ms;
};

class Speaker {
public:
    void Play(int hz, uint32_t ms); // sounds the tone, then silence; blocks for ms
    const std::vector<Tone>& History() const;
    void ClearHistory();
};

Speaker& TheSpeaker();
