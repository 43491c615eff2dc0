// A picture that moves while the program is idle: three icons of the resource file
// shown in the order first, second, first, third, one frame every 3 ticks at most,
// advanced only by idle events (so it pauses while events keep arriving).
#pragma once

#include "kit/View.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class IconImages;

class AnimatedIcon : public View {
public:
    static constexpr uint32_t FrameTicks = 3; // a frame lasts more than 2 ticks
    static constexpr std::array<uint8_t, 4> Sequence = {0, 1, 0, 2};

    AnimatedIcon(const Rect& bounds, const std::string& first, const std::string& second, const std::string& third);
    ~AnimatedIcon() override;

    void HandleEvent(Event& event) override;
    void Draw() override;

    uint32_t FrameStart = 0; // BIOS ticks of the last frame change
    std::array<std::unique_ptr<IconImages>, 3> Frames;
    uint8_t Frame = 0; // the frame shown: 0, 1 or 2
    uint8_t Step = 0;  // position in Sequence: 0-3

private:
    void ScheduleNextFrame();
};
