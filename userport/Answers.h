// The answers of a message box: the command of the button chosen. They are the
// kit's dialog results as well (kit/Commands.h takes them from here), so what the
// program's message box returns is what the layers below it compare with.
#pragma once

#include <cstdint>

inline constexpr uint16_t CmOK = 10;
inline constexpr uint16_t CmCancel = 11; // also the result of executing no view
inline constexpr uint16_t CmYes = 12;
inline constexpr uint16_t CmNo = 13;
