// The program's own command numbers (1001 and up), carried by command events from
// the menus, the toolbar and the processor window to ProgrammerApp's dispatch. The
// kit's commands are in kit/Commands.h; the buffer window's edit command 1017 and
// the viewer's scroll commands are in windows/Commands.h.
#pragma once

#include "kit/Commands.h"
#include "windows/Commands.h"

#include <cstdint>

inline constexpr uint16_t CmInformation = 1001;   // the about box
inline constexpr uint16_t CmOpenBinary = 1002;    // a binary file into the buffer
inline constexpr uint16_t CmOpenHex = 1003;       // an Intel HEX file into the buffer
inline constexpr uint16_t CmSaveBinary = 1004;    // an address range of the buffer as binary
inline constexpr uint16_t CmSaveHex = 1005;       // an address range as Intel HEX
inline constexpr uint16_t CmProcessorType = 1010; // the processor type dialog
inline constexpr uint16_t CmReadWrite = 1012;     // the Read & write dialog
inline constexpr uint16_t CmFillBuffer = 1015;    // the whole buffer set to one value
inline constexpr uint16_t CmShowBuffer = 1016;    // the buffer window shown
// CmEditBuffer = 1017 (windows/Commands.h): handled by the buffer window itself.
inline constexpr uint16_t CmSerialLine = 1020;  // the serial line dialog
inline constexpr uint16_t CmPreferences = 1022; // the preferences dialog
inline constexpr uint16_t CmLockBits = 1024;    // the lock-bit command (no menu entry sends it)
