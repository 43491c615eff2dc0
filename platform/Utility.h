// Small shared routines without state of their own: hexadecimal text, the tick
// timer, command-line switches, file existence, and the divisors used to tile
// windows. The beep patterns are in platform/display/Beep.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

int32_t HexToNumber(std::string_view text);
std::string NumberToHex(uint32_t value, int minimumWidth);

// Tick marks hold a reading of the BIOS time-of-day count.
void StartTicks(uint32_t& mark);
uint32_t ElapsedTicks(uint32_t& mark);

// The command line HasSwitch looks at (main sets it once).
void SetCommandLine(int argc, const char* const* argv);
bool HasSwitch(std::string_view name);
// The parameters SetCommandLine was given, the program's name left out.
const std::vector<std::string>& CommandLineParameters();

bool FileExists(const std::string& fileName);
// True when the name is a symbolic link, whether it leads anywhere or not.
bool IsSymbolicLink(const std::string& fileName);

int IntSqrt(int n);
// (columns, rows) of the grid that tiles n windows.
std::pair<int, int> TileDivisors(int n, bool favourRows);
