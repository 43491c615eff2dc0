// The buffer: the one 8192-byte image that files, the editor and the chip
// operations exchange. FFh (an erased cell) everywhere at start.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int BufferSize = 8192;
using BufferImage = std::array<uint8_t, BufferSize>;

// The program's buffer, held for the whole run.
BufferImage& TheBuffer();
