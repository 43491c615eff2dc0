// The command numbers of the buffer windows: the text viewer's scroll commands,
// which its windows' buttons post, and the edit command the buffer window handles
// itself (the menu entry Buffer > Edit and the toolbar post it).
#pragma once

#include <cstdint>

inline constexpr uint16_t CmScrollLeft = 502;  // 8 columns towards the line starts
inline constexpr uint16_t CmScrollRight = 503; // 8 columns towards the line ends
inline constexpr uint16_t CmLineUp = 506;
inline constexpr uint16_t CmLineDown = 507;
inline constexpr uint16_t CmPageUp = 508;
inline constexpr uint16_t CmPageDown = 509;
inline constexpr uint16_t CmFirstLine = 510; // the first line on top
inline constexpr uint16_t CmLastPage = 511;  // the last full page

inline constexpr uint16_t CmEditBuffer = 1017; // the buffer window's edit mode
