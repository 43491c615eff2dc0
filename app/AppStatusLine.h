// The hint line at the foot of the screen: for the help context of whatever has the
// focus, "<F1-help> " and the program's hint for it. The buffer editor's hint (a
// text beginning with CR) stands alone; on screens of 300 lines or less only the
// prefix is ever shown.
#pragma once

#include "kit/StatusLine.h"

#include <cstdint>
#include <string>

class AppStatusLine : public StatusLine {
public:
    using StatusLine::StatusLine;

    // The program's hint for the context on the current screen.
    std::string Hint(uint16_t context) override;
};

// The hint string of a help context, 0 when the context has none.
uint32_t HintString(uint16_t context);
// The hint text for a help context on a screen whose largest y is `largestY`: at
// most 79 characters. The serial line dialog's hint says which device each COM
// port leads to today ("COM1 = simulator, COM2 = /dev/ttyUSB0").
std::string AppHint(uint16_t context, int largestY);
// "COM1 = ..., COM2 = ..." in at most `width` characters: a long device name keeps
// its end, which tells it apart ("...usb-FTDI_FT232R_A1-if00-port0").
std::string PortMapText(size_t width);
