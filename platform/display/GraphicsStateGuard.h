// The line state of a paint (style, pattern, thickness, write mode) for the life of
// a guard. At its end the resting state comes back: solid thin lines, copied. Every
// paint that needs another state (thick marks, the dotted XOR outline of a move)
// brackets itself with one, and a paint that needs the resting state takes one too,
// so that no paint inherits what another one left behind.
#pragma once

#include "platform/display/Graphics.h"

#include <cstdint>

struct LineState {
    int Style = Bgi::SolidLn;
    uint16_t Pattern = 0xFFFF;
    int Thickness = Bgi::NormWidth;
    int WriteMode = Bgi::CopyPut;
};

class GraphicsStateGuard {
public:
    static constexpr LineState Resting{};
    static constexpr LineState Thick{Bgi::SolidLn, 0xFFFF, Bgi::ThickWidth, Bgi::CopyPut};

    explicit GraphicsStateGuard(const LineState& state = Resting) { Apply(state); }
    ~GraphicsStateGuard() { Apply(Resting); }
    GraphicsStateGuard(const GraphicsStateGuard&) = delete;
    GraphicsStateGuard& operator=(const GraphicsStateGuard&) = delete;

private:
    static void Apply(const LineState& state)
    {
        Graphics& g = Gfx();
        g.SetLineStyle(state.Style, state.Pattern, state.Thickness);
        g.SetWriteMode(state.WriteMode);
    }
};
