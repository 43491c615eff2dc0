// The kit's command numbers, carried by command events. The program's own commands
// (1001 and up) are defined by the application.
#pragma once

// The dialog results CmOK, CmCancel, CmYes and CmNo are also the answers the layers
// below the kit get from a message box: one set of numbers, defined with the user port.
#include "userport/Answers.h"

#include <cstdint>

inline constexpr uint16_t CmQuit = 1;       // ends the application's loop
inline constexpr uint16_t CmQuitKey = 2;    // the same, posted for Alt-X
inline constexpr uint16_t CmMenu = 3;       // opens the menu bar (F10)
inline constexpr uint16_t CmClose = 4;      // the desktop closes its top window
inline constexpr uint16_t CmZoom = 5;       // normal <-> zoomed (F5)
inline constexpr uint16_t CmNextWindow = 7; // bottom window to the top (F6, Alt-F6)
inline constexpr uint16_t CmHelp = 9;       // help (F1)
inline constexpr uint16_t CmTile = 25;
inline constexpr uint16_t CmCascade = 26;
inline constexpr uint16_t CmDosShell = 36;
inline constexpr uint16_t CmMenuDone = 51; // internal to menus: one level finished
